#pragma once

#include <memory>

struct Engine;

// The one engine every part of the controller works on; null only when no engine could be made.
class EngineHandle {
  public:
    EngineHandle();
    ~EngineHandle();
    EngineHandle(const EngineHandle&) = delete;
    EngineHandle& operator=(const EngineHandle&) = delete;

    Engine* get() const { return engine_.get(); }
    explicit operator bool() const { return engine_ != nullptr; }
    // Frees the engine and leaves the handle null.
    void reset();
    // Frees the engine first, then makes a new one.
    void renew();
    void swap(EngineHandle& other) noexcept { engine_.swap(other.engine_); }

    // While a long call lets the event loop turn, the engine is its own: no other call may begin.
    bool held() const { return held_; }
    class Hold {
      public:
        explicit Hold(EngineHandle& handle) : handle_(handle), was_(handle.held_) { handle_.held_ = true; }
        ~Hold() { handle_.held_ = was_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        EngineHandle& handle_;
        bool was_;
    };

  private:
    struct Deleter {
        void operator()(Engine* engine) const;
    };
    std::unique_ptr<Engine, Deleter> engine_;
    bool held_ = false;
};
