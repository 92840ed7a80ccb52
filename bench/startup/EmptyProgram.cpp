// One side of the C++ runtime's loading time: a program that uses nothing of the C++ library,
// so that the link leaves it out, and only tells its starter that it reached main (one byte on
// descriptor 3). Its twin, EmptyCxxProgram.cpp, does the same with the C++ library loaded.
#include <unistd.h>

int main()
{
    const char reached = 1;
    return write(3, &reached, 1) == 1 ? 0 : 1;
}
