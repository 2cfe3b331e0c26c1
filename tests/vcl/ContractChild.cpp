// Helper of ContractAssertTest: checks one contract named on the command line.
// Usage: vcl_contract_child <holds 0|1> <expression> <file> <line>
#include <cstdio>
#include <cstdlib>

#include "vcl/ContractAssert.h"

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    ContractAssert(std::atoi(argv[1]) != 0, argv[2], argv[3], std::atoi(argv[4]));
    std::puts("contract held");
    return 0;
}
