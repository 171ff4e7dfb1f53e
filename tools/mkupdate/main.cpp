#include "tools/mkupdate/mkupdate.h"

int main(int argc, char** argv) { return mkupdate::Main(argc, argv); }
