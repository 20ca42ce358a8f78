/* The start-up benchmark's yardstick: the hello program as a plain C main, without libkelp. */
#include <stdio.h>

int main(void) {
    printf("Hello, world!\n");
    return 0;
}
