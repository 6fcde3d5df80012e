#pragma once
// The network module: RegisterNetworkModule installs the network step of the player loop (and
// takes it out at shut-down); RegisterNetworkClasses completes the manager's class record and
// registers the network view.
void RegisterNetworkModule();
void RegisterNetworkClasses();
// The step: the manager's update while the game plays.
void NetworkUpdateStep();
