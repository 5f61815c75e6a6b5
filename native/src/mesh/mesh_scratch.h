#pragma once

#include <memory>

namespace brakmor {

// The memory the general mesh road keeps from one export of an engine to the next: each thread's plane
// mask, filled bits and face runs, every chunk's faces, the quads of every plane and the files' write
// buffers. A repeated export writes into pages that are mapped already, where fresh ones would each
// cost a fault; the large arrays lie in huge pages, so that even a first export takes few.
// One export at a time.
class MeshScratch {
  public:
    MeshScratch();
    ~MeshScratch();
    MeshScratch(const MeshScratch&) = delete;
    MeshScratch& operator=(const MeshScratch&) = delete;

    struct Greedy; // the mesher's part, laid out where it is used
    Greedy& greedy() { return *greedy_; }

  private:
    std::unique_ptr<Greedy> greedy_;
};

} // namespace brakmor
