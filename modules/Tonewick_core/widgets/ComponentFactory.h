#pragma once

#include <memory>
#include <tuple>

/** Makes new components of one type on demand. */
template <typename T>
class IComponentFactory
{
public:
    virtual std::unique_ptr<T> create() const = 0;
    virtual ~IComponentFactory() = default;
};

/** Builds each new T from copies of the constructor arguments it was given. */
template <typename T, typename... Args>
class ComponentFactory : public IComponentFactory<T>
{
public:
    explicit ComponentFactory (Args... args) : arguments (std::move (args)...) {}

    std::unique_ptr<T> create() const override
    {
        return std::apply ([] (const auto&... a) { return std::make_unique<T> (a...); }, arguments);
    }

private:
    std::tuple<Args...> arguments;
};
