// Bound methods (an object and one of its member functions) for events and change callbacks.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

class TObject;

// TClosure<void(TObject*)> binds any object with a member function of that signature.
// Empty by default; firing an empty one does nothing (and answers R() for a result type).
template <typename Signature>
class TClosure;

template <typename R, typename... Args>
class TClosure<R(Args...)> {
public:
    TClosure() = default;
    TClosure(std::nullptr_t) {}

    template <typename Obj, typename Cls>
    TClosure(Obj* object, R (Cls::*method)(Args...))
    {
        static_assert(std::is_base_of_v<Cls, Obj>, "the method must belong to the object's class");
        Bind<Cls>(static_cast<Cls*>(object), method);
    }

    template <typename Obj, typename Cls>
    TClosure(const Obj* object, R (Cls::*method)(Args...) const)
    {
        static_assert(std::is_base_of_v<Cls, Obj>, "the method must belong to the object's class");
        Bind<const Cls>(static_cast<const Cls*>(object), method);
    }

    explicit operator bool() const { return m_invoke != nullptr; }
    bool IsEmpty() const { return m_invoke == nullptr; }

    R operator()(Args... args) const
    {
        if (!m_invoke) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R();
        }
        return m_invoke(m_object, m_method, std::forward<Args>(args)...);
    }

    // The bound object, or null when empty.
    void* GetInstance() const { return const_cast<void*>(m_object); }

    friend bool operator==(const TClosure& a, const TClosure& b)
    {
        return a.m_object == b.m_object && a.m_invoke == b.m_invoke &&
               std::memcmp(a.m_method, b.m_method, sizeof a.m_method) == 0;
    }

private:
    struct Probe;
    using StoredMethod = void (Probe::*)();   // every member pointer has this size on our ABI

    template <typename Cls, typename Method>
    void Bind(Cls* object, Method method)
    {
        static_assert(sizeof(Method) <= sizeof(StoredMethod));
        if (!object || !method)
            return;   // a closure without object or method stays empty
        m_object = object;
        std::memcpy(m_method, &method, sizeof method);
        m_invoke = [](const void* target, const unsigned char* stored, Args... args) -> R {
            Method bound;
            std::memcpy(&bound, stored, sizeof bound);
            Cls* self = static_cast<Cls*>(const_cast<void*>(target));
            return (self->*bound)(std::forward<Args>(args)...);
        };
    }

    const void* m_object = nullptr;
    alignas(StoredMethod) unsigned char m_method[sizeof(StoredMethod)] = {};
    R (*m_invoke)(const void*, const unsigned char*, Args...) = nullptr;
};

using TNotifyEvent = TClosure<void(TObject* sender)>;
