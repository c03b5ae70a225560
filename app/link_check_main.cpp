// Linked with one layer's whole library and the layers below it only (app/CMakeLists.txt): the
// link fails where the layer uses a symbol of a layer above it.
int main()
{
    return 0;
}
