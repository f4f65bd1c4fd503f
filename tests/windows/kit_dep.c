/* The DLL kit_client.c needs beside it. */
__declspec(dllexport) int kitDep(void)
{
    return 41;
}
