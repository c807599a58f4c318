// The engine worker's script. It only loads the rest: the engine's chunks import code they share with it, and
// WebKit would run a worker's own script a second time for them, serving the window twice over.
void import('./serving');
