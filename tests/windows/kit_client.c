/* A DLL that needs another DLL beside it, as a Firebird client kit's fbclient.dll needs its runtime
 * DLLs: loaded by its full path, it loads only when its own folder is searched for kit_dep.dll. */
__declspec(dllimport) int kitDep(void);

__declspec(dllexport) int kitClient(void)
{
    return kitDep() + 1;
}
