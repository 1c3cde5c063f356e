// Program entry of the viewer (the application frame is being built).
int main() { return 0; }
