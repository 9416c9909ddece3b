// The C++ allocations of the WebAssembly build. A vault document read into
// JSON values is hundreds of thousands of small blocks (a string's object,
// its text, an object's list), and the C library's allocator spends more
// time on them than the reading itself. Blocks of up to 256 bytes come from
// one free list per size (8-byte steps), carved out of 64 KiB chunks; freed
// ones go back to their list for the next block of that size. Larger blocks
// come from malloc. An 8-byte head in front of every block names its list
// (0: from malloc) and keeps the block 8-byte aligned, as malloc's are.
// The module runs on one thread, so nothing here is locked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kStep = 8;
constexpr std::size_t kLists = 32;  // blocks up to kLists * kStep bytes
constexpr std::size_t kHead = 8;
constexpr std::size_t kChunk = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

FreeBlock* freeLists[kLists + 1] = {};
char* chunkNext = nullptr;
char* chunkEnd = nullptr;

void* allocate(std::size_t size) {
  std::size_t list = (size + kStep - 1) / kStep;
  if (list == 0) list = 1;
  if (list > kLists) {
    char* raw = static_cast<char*>(std::malloc(size + kHead));
    if (!raw) return nullptr;
    *reinterpret_cast<std::uint32_t*>(raw) = 0;
    return raw + kHead;
  }
  if (FreeBlock* block = freeLists[list]) {
    freeLists[list] = block->next;
    return block;
  }
  const std::size_t bytes = kHead + list * kStep;
  if (static_cast<std::size_t>(chunkEnd - chunkNext) < bytes) {
    // The rest of the old chunk (less than one block) is left unused.
    chunkNext = static_cast<char*>(std::malloc(kChunk));
    if (!chunkNext) {
      chunkEnd = nullptr;
      return nullptr;
    }
    chunkEnd = chunkNext + kChunk;
  }
  char* block = chunkNext;
  chunkNext += bytes;
  *reinterpret_cast<std::uint32_t*>(block) = static_cast<std::uint32_t>(list);
  return block + kHead;
}

void release(void* pointer) {
  if (!pointer) return;
  char* block = static_cast<char*>(pointer) - kHead;
  const std::uint32_t list = *reinterpret_cast<const std::uint32_t*>(block);
  if (list == 0) {
    std::free(block);
    return;
  }
  auto* free = static_cast<FreeBlock*>(pointer);
  free->next = freeLists[list];
  freeLists[list] = free;
}

void* allocateOrThrow(std::size_t size) {
  void* pointer = allocate(size);
  if (!pointer) throw std::bad_alloc();
  return pointer;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
