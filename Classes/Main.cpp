// Program entry of the headless Linux player.
#include "Classes/PlayerMain.h"

int main(int argc, char** argv)
{
    return RunPlayerMain(argc, argv, "tarvo-player");
}
