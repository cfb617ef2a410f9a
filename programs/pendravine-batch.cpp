// pendravine-batch: runs the steps of the road on many takes without a
// display (see --help).
#include "road/Batch.h"

int main(int argc, char** argv) { return runBatch(argc, argv); }
