// Program entry of the batch renderer (the tracer is being built).
int main() { return 0; }
