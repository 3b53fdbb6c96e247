#include "platform/RestoreGuard.h"

int main(int argc, char** argv) { return tollaven::RunRestoreGuard(argc, argv); }
