// Component classes known to the program, grouped by palette page, so that a
// form builder can list and create them by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TComponent;

struct TComponentClass {
    std::string name;
    std::function<TComponent*(TComponent* owner)> create;
};

// Enters the classes on the named page; a class already there is replaced.
void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes);
// The classes on the named page, in the order they were registered.
std::vector<TComponentClass> RegisteredComponents(const std::string& page);
