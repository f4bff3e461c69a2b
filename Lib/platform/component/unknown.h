// Reference counting shared by every interface of the layer, and Ref<T>, the holder that
// hosts and modules keep interface pointers in.
//
// An object lives while its count is above zero and deletes itself, inside the module that
// made it, on the last Release. A function that hands out an interface pointer has already
// counted it for the receiver (the receiver releases it, usually by adopting it into a Ref);
// a function that merely receives one as an argument borrows it and AddRefs what it keeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace component {

class Unknown {
 public:
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~Unknown() = default;
};

// Owns one reference. Adopt() takes over a reference already counted for the caller;
// the constructor from a raw pointer adds one of its own.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {
    if (p_ != nullptr) p_->AddRef();
  }
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { reset(); }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Hands the reference to the caller (for an out-parameter).
  T* detach() { return std::exchange(p_, nullptr); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// The count itself, for implementations: AddRef/Release of a class derived from an interface
// forward here and `delete this` when Decrement returns 0.
class RefCount {
 public:
  std::uint32_t Increment() { return ++count_; }
  std::uint32_t Decrement() { return --count_; }
  std::uint32_t value() const { return count_; }

 private:
  std::atomic<std::uint32_t> count_{1};  // the creator's reference
};

}  // namespace component
