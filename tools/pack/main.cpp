#include "tools/pack/packer.h"

int main(int argc, char** argv) { return pack::Main(argc, argv); }
