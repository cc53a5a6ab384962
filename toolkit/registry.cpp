/*
 * Keeps one program-wide map from page name to class list; registering edits a page's list, and a
 * lookup returns a copy that later registrations leave unchanged.
 */
#include "registry.h"

#include <algorithm>
#include <map>

namespace {

std::map<std::string, std::vector<TComponentClass>>& pages()
{
    // Built on first use, so even calls during static initialisation find it ready.
    static std::map<std::string, std::vector<TComponentClass>> registry;
    return registry;
}

}  // namespace

void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes)
{
    auto& list = pages()[page];
    for (const TComponentClass& c : classes) {
        auto same = std::find_if(list.begin(), list.end(),
                                 [&](const TComponentClass& e) { return e.name == c.name; });
        // A replaced class keeps its place in the order.
        if (same != list.end())
            *same = c;
        else
            list.push_back(c);
    }
}

std::vector<TComponentClass> RegisteredComponents(const std::string& page)
{
    auto it = pages().find(page);
    return it == pages().end() ? std::vector<TComponentClass>{} : it->second;
}
