#include "codec/pickle/graph_memory.h"

#include <limits>

#include <sys/mman.h>

namespace kelvanor::pickle {

void* Arena::allocate(std::size_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - sizeof(Header)) throw std::bad_alloc();
    const std::size_t total = sizeof(Header) + bytes;
    void* memory = nullptr;
    if (total >= mapped_block_bytes) {
        memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
    } else {
        memory = ::operator new(total);
    }
    auto* block = static_cast<Header*>(memory);
    *block = {newest_, bytes};
    newest_ = block;
    return block + 1;
}

bool Arena::free_newest(std::size_t& bytes) {
    Header* block = newest_;
    if (block == nullptr) return false;
    newest_ = block->previous;
    bytes = block->bytes;
    if (sizeof(Header) + bytes >= mapped_block_bytes) {
        munmap(block, sizeof(Header) + bytes);
    } else {
        ::operator delete(block);
    }
    return true;
}

}  // namespace kelvanor::pickle
