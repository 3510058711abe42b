// A program linked statically, C library and all, as the check of the release's files must
// refuse pose-send to be.
int main() {
    return 0;
}
