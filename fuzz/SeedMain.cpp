// orvel_fuzz_seeds FOLDER: writes the seed inputs of every fuzz target.

#include "SeedCorpus.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvel_fuzz_seeds FOLDER\n";
        return 2;
    }
    return fuzzsupport::writeSeeds(argv[1]) ? 0 : 1;
}
