// A program that does nothing: linked with kelda.exe's resource script, it lets the checks read
// those resources as Windows reads them from kelda.exe.
int main() {
    return 0;
}
