#pragma once

// Processors online now (at least 1).
int GetProcessorCount();
