// sarn-engine: the core's function table on the command line.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "commands.h"

namespace {
using Command = int (*)(const std::vector<std::string>&);

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> table = {
      {"call", &sarn::driver::callCommand},
      {"exec", &sarn::driver::execCommand},
      {"import", &sarn::driver::importCommand},
  };
  return table;
}

// Reading a vault document builds hundreds of thousands of small blocks on
// the heap, and on a virtual machine every 4 KiB page touched for the first
// time costs a fault that takes longer than filling it. The heap is grown in
// one large step and marked for huge pages (what the C library's own
// glibc.malloc.hugetlb=1 setting does), which makes reading a 7 MB document
// about three times faster here. Where huge pages are off this does nothing.
void preferHugePages() {
  constexpr std::size_t kHeap = std::size_t{256} << 20;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  // One block as large as the heap will need, taken from the heap itself (not
  // mapped apart) and given back without shrinking the heap: only address
  // space is reserved, pages are filled as they are used.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeap * 2)) != 1 ||
      mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeap * 4)) != 1)
    return;
  void* block = std::malloc(kHeap);
  if (block) {
    auto* from = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1));
    auto* to = static_cast<char*>(sbrk(0));
    if (to != reinterpret_cast<char*>(-1) && to > from) madvise(from, static_cast<std::size_t>(to - from), MADV_HUGEPAGE);
    std::free(block);
  }
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

int usage() {
  std::cerr << "usage: sarn-engine call NAME ARGS [--vault DIR|FILE] | sarn-engine exec --vault DIR|FILE [--write]\n"
               "       sarn-engine import timewarrior|csv FILE --vault DIR|FILE [--write] [--no-new-projects]\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  preferHugePages();
  auto it = commands().find(argv[1]);
  if (it == commands().end()) {
    std::cerr << "sarn-engine: unknown command " << argv[1] << '\n';
    return usage();
  }
  return it->second(std::vector<std::string>(argv + 2, argv + argc));
}
