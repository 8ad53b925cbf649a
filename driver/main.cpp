// vek: the compiler driver.
#include "driver.h"

int main(int argc, char** argv)
{
    return vek_main(argc, argv);
}
