// AliveToken: a type-erased liveness check for host objects that scripts hold.
//
// A script never holds a host object directly; it holds a checked handle whose token says whether
// the object still exists. Three kinds of token cover the host's objects:
//   - Forever(): objects that outlive the Lua state (process-wide singletons, static services);
//   - Watch(weak_ptr): objects owned by std::shared_ptr; dead once the last owner lets go;
//   - Of(block, alive): any shared control block with a predicate, e.g. the engine's handles,
//     whose block is nulled when the object is destroyed:
//       AliveToken::Of(std::make_shared<engine::Handle<T>>(h),
//                      [](const engine::Handle<T>& h) { return h.get() != nullptr; });
// IsAlive() may be called from any thread when the underlying check may (weak_ptr reads are
// thread-safe); tokens are cheap to copy (one shared_ptr).
#pragma once

#include <memory>
#include <utility>

namespace bridge {

class AliveToken {
 public:
  // Default: alive for ever (same as Forever()).
  AliveToken() = default;

  static AliveToken Forever() { return AliveToken(); }

  template <class T>
  static AliveToken Watch(std::weak_ptr<T> owner) {
    AliveToken t;
    t.m_Block = std::make_shared<std::weak_ptr<const void>>(std::move(owner));
    t.m_Alive = [](const void* block) {
      return !static_cast<const std::weak_ptr<const void>*>(block)->expired();
    };
    return t;
  }

  // `alive` must be a captureless callable (or function) taking const Block&.
  template <class Block, class Pred>
  static AliveToken Of(std::shared_ptr<Block> block, Pred) {
    static_assert(std::is_empty_v<Pred>, "the liveness predicate must not capture");
    AliveToken t;
    t.m_Block = std::move(block);
    t.m_Alive = [](const void* b) { return Pred{}(*static_cast<const Block*>(b)); };
    return t;
  }

  // A token that reads dead at once (for tests and for objects known to be gone).
  static AliveToken Dead() {
    AliveToken t;
    t.m_Alive = [](const void*) { return false; };
    return t;
  }

  bool IsAlive() const { return m_Alive == nullptr || m_Alive(m_Block.get()); }

 private:
  std::shared_ptr<const void> m_Block;
  bool (*m_Alive)(const void*) = nullptr;
};

}  // namespace bridge
