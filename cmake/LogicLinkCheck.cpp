// Linked with the whole logic library and no GUI module: the build fails here if a logic file
// needs a symbol that only the GUI side defines.
int main()
{
    return 0;
}
