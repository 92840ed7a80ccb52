// The other side of the C++ runtime's loading time: EmptyProgram.cpp's one byte at main, sent
// from a standard string, so that the program needs the C++ library and the loader maps and
// relocates it (with the libraries it needs) before main, as it does for every C++ program of
// the system. The string is built outside the library's inline code (its length is unknown at
// compile time), so the link keeps the library.
#include <unistd.h>

#include <string>

int main(int, char** argv)
{
    const std::string name(argv[0]);
    return write(3, name.data(), 1) == 1 ? 0 : 1;
}
