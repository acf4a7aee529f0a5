// Stands in for the background task host in the companion's tests: waits until it is ended.

#include <unistd.h>

int main() {
    for (;;) {
        ::pause();
    }
}
