// Private test hosts: network namespaces joined by veth pairs, so that searches that
// broadcast and multicast run against fake devices without ever touching the host's
// network. Creating namespaces needs root; tests call VS_REQUIRE_NETNS() to skip otherwise.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace vs::test {

// True when namespaces can be made here (root and a working `ip`); otherwise *why says
// what is missing.
bool netns_available(std::string* why = nullptr);

#define VS_REQUIRE_NETNS()                                              \
    do {                                                                \
        std::string vs_netns_why_;                                      \
        if (!::vs::test::netns_available(&vs_netns_why_))               \
            GTEST_SKIP() << "needs network namespaces: " << vs_netns_why_; \
    } while (0)

// One namespace with its loopback up, removed again when the object ends.
class NetNamespace {
public:
    explicit NetNamespace(const std::string& tag = "host");
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    const std::string& name() const { return name_; }

    // Runs a shell command inside the namespace; returns its exit status.
    int exec(const std::string& command) const;
    // As exec, but a failure throws std::runtime_error naming the command.
    void must(const std::string& command) const;

    void add_address(const std::string& ifname, const std::string& cidr) const;
    void add_route(const std::string& destination, const std::string& ifname) const;

    // While a Scope lives, the calling thread is inside the namespace. Every thread it
    // starts meanwhile (schedulers included) stays inside for its whole life, and so do
    // the sockets those threads open.
    class Scope {
    public:
        explicit Scope(const NetNamespace& ns);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int saved_fd_;
    };

    // Runs fn on a fresh thread inside the namespace and returns its result.
    template <class F>
    auto run(F&& fn) const -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            std::thread t([&] { Scope s(*this); fn(); });
            t.join();
        } else {
            R result{};
            std::thread t([&] { Scope s(*this); result = fn(); });
            t.join();
            return result;
        }
    }

private:
    std::string name_;
};

// Joins two namespaces with a veth pair: interface ifa inside a, ifb inside b, both up,
// with no addresses yet.
void veth_link(const NetNamespace& a, const std::string& ifa, const NetNamespace& b,
               const std::string& ifb);

}  // namespace vs::test
