// Published properties: a class lists what it stores (name, kind, access)
// once, and whatever streams it (the settings files) works from that list.
//
// Declaring:
//   class UserSettings : public KS_config {
//   public:
//       using KS_config::KS_config;
//       int32_t UserType = 0;
//       std::wstring CustomUser;
//       const vcl::PropertyList& publishedProperties() const override
//       {
//           static const vcl::PropertyList list{
//               vcl::published("UserType", &UserSettings::UserType),
//               vcl::published("CustomUser", &UserSettings::CustomUser),
//           };
//           return list;
//       }
//   };
// The kind follows from the field's type: an integer, bool, std::wstring,
// std::string (8-bit text in the system code page), std::vector<std::wstring>
// (a string list) or a collection (a TCollectionOf<Item>). Enumerations name
// their identifiers in ordinal order; sets are bit masks with member names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vcl {

class TPersistent;
class TCollection;

enum class PropertyKind { Integer, Boolean, Enumeration, Set, Text, AnsiText, Strings, Collection };

// Integer, Boolean, Enumeration and Set hold int64_t (a set: bit i is member
// i); Text std::wstring; AnsiText std::string; Strings std::vector<std::wstring>.
using PropertyValue = std::variant<int64_t, std::wstring, std::string, std::vector<std::wstring>>;

struct Property {
    std::string name;
    PropertyKind kind = PropertyKind::Integer;
    std::vector<std::string> identifiers; // enumeration values or set members, by ordinal
    std::optional<int64_t> storedDefault; // an ordinal equal to it is not stored
    std::function<PropertyValue(const TPersistent&)> get;
    std::function<void(TPersistent&, const PropertyValue&)> set;
    std::function<TCollection&(TPersistent&)> collection; // Collection only

    // The same property, stored only when its value differs from `value`.
    Property withDefault(int64_t value) const
    {
        Property p = *this;
        p.storedDefault = value;
        return p;
    }
};

using PropertyList = std::vector<Property>;

class TPersistent {
public:
    virtual ~TPersistent() = default;
    // In the order they are stored. None by default.
    virtual const PropertyList& publishedProperties() const;
};

class TCollectionItem : public TPersistent {};

// A list of items that are streamed with their own published properties.
class TCollection : public TPersistent {
public:
    virtual size_t count() const = 0;
    virtual TCollectionItem& itemAt(size_t index) = 0;
    virtual TCollectionItem& addItem() = 0;
    virtual void clear() = 0;
};

// Items are held by pointer, so references to them survive later additions.
template <class Item>
class TCollectionOf : public TCollection {
public:
    TCollectionOf() = default;
    TCollectionOf(const TCollectionOf& other) { assign(other); }
    TCollectionOf& operator=(const TCollectionOf& other)
    {
        if (this != &other)
            assign(other);
        return *this;
    }

    size_t count() const override { return items_.size(); }
    TCollectionItem& itemAt(size_t index) override { return *items_.at(index); }
    TCollectionItem& addItem() override { return add(); }
    void clear() override { items_.clear(); }

    Item& add()
    {
        items_.push_back(std::make_unique<Item>());
        return *items_.back();
    }
    // A new item at `index` (at most count()).
    Item& insert(size_t index)
    {
        auto at = items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size()));
        return **items_.insert(at, std::make_unique<Item>());
    }
    void erase(size_t index)
    {
        if (index < items_.size())
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    Item& operator[](size_t index) { return *items_.at(index); }
    const Item& operator[](size_t index) const { return *items_.at(index); }

private:
    void assign(const TCollectionOf& other)
    {
        std::vector<std::unique_ptr<Item>> copy;
        copy.reserve(other.items_.size());
        for (const auto& item : other.items_)
            copy.push_back(std::make_unique<Item>(*item));
        items_ = std::move(copy);
    }

    std::vector<std::unique_ptr<Item>> items_;
};

namespace detail {

template <class V>
constexpr PropertyKind kindOf()
{
    if constexpr (std::is_same_v<V, bool>)
        return PropertyKind::Boolean;
    else if constexpr (std::is_integral_v<V>)
        return PropertyKind::Integer;
    else if constexpr (std::is_same_v<V, std::wstring>)
        return PropertyKind::Text;
    else if constexpr (std::is_same_v<V, std::string>)
        return PropertyKind::AnsiText;
    else if constexpr (std::is_same_v<V, std::vector<std::wstring>>)
        return PropertyKind::Strings;
    else
        static_assert(sizeof(V) == 0, "no published form for this type");
}

template <class V>
PropertyValue toValue(const V& v)
{
    if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        return static_cast<int64_t>(v);
    else
        return v;
}

template <class V>
V fromValue(const PropertyValue& v)
{
    if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        return static_cast<V>(std::get<int64_t>(v));
    else
        return std::get<V>(v);
}

template <class C, class V>
void bindField(Property& p, V C::*field)
{
    static_assert(std::is_base_of_v<TPersistent, C>, "published fields belong to a TPersistent");
    p.get = [field](const TPersistent& o) { return toValue(static_cast<const C&>(o).*field); };
    p.set = [field](TPersistent& o, const PropertyValue& v) { static_cast<C&>(o).*field = fromValue<V>(v); };
}

inline std::vector<std::string> names(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

} // namespace detail

// A field of one of the plain kinds, or a collection.
template <class C, class V>
Property published(const char* name, V C::*field)
{
    Property p;
    p.name = name;
    if constexpr (std::is_base_of_v<TCollection, V>) {
        p.kind = PropertyKind::Collection;
        p.collection = [field](TPersistent& o) -> TCollection& { return static_cast<C&>(o).*field; };
    } else {
        p.kind = detail::kindOf<V>();
        detail::bindField(p, field);
    }
    return p;
}

// An enumeration field; `identifiers` are its values' names by ordinal.
template <class C, class E>
Property published(const char* name, E C::*field, std::initializer_list<const char*> identifiers)
{
    static_assert(std::is_enum_v<E>, "identifiers name the values of an enumeration");
    Property p;
    p.name = name;
    p.kind = PropertyKind::Enumeration;
    p.identifiers = detail::names(identifiers);
    detail::bindField(p, field);
    return p;
}

// A set held as a bit mask: bit i is the member named members[i].
template <class C, class M>
Property publishedSet(const char* name, M C::*field, std::initializer_list<const char*> members)
{
    static_assert(std::is_integral_v<M> && std::is_unsigned_v<M>, "a set is an unsigned bit mask");
    Property p;
    p.name = name;
    p.kind = PropertyKind::Set;
    p.identifiers = detail::names(members);
    detail::bindField(p, field);
    return p;
}

// A property read and written through member functions.
template <class C, class G, class S>
Property published(const char* name, G (C::*getter)() const, void (C::*setter)(S))
{
    static_assert(std::is_base_of_v<TPersistent, C>, "published properties belong to a TPersistent");
    using V = std::decay_t<G>;
    static_assert(std::is_same_v<V, std::decay_t<S>>, "getter and setter take the same type");
    Property p;
    p.name = name;
    p.kind = detail::kindOf<V>();
    p.get = [getter](const TPersistent& o) { return detail::toValue((static_cast<const C&>(o).*getter)()); };
    p.set = [setter](TPersistent& o, const PropertyValue& v) {
        (static_cast<C&>(o).*setter)(detail::fromValue<V>(v));
    };
    return p;
}

} // namespace vcl
