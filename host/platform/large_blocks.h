#pragma once

// Blocks of a mebibyte and more (decoded meshes, their copies for the view, preview images) are mapped
// on their own and go back to the system when freed. Left to the allocator's own rule, they come from
// its heaps once a larger block has been freed, and each step at a high resolution leaves tens of
// megabytes there that the next step's blocks do not fit. Called once, at start-up.
void mapLargeBlocksOnTheirOwn();
