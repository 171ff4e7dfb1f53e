#include "tools/confgroup/confgroup.h"

int main(int argc, char** argv) { return confgroup::Main(argc, argv); }
