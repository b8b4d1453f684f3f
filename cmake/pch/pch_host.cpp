// Compiles the precompiled header that the test programs reuse; the program itself is
// never run.
int main() { return 0; }
