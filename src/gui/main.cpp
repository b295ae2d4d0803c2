#include "version/version.h"

#include <cstdio>

// Until the window exists the program only states its identity.
int main() {
    std::printf("Ostrevane %s [%s]\n", ostrevane::VERSION, ostrevane::BUILD_ID);
    return 0;
}
