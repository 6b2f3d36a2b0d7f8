// Harrowen, the client: Harrowen [GUIDE FILE PATH, possibly split at blanks]
#include "client/shell/win_main.h"

int main(int argc, char** argv) { return harrowen::WinMain(argc, argv); }
