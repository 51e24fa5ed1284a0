#pragma once
// The one JSON writer of the programs' documents, d88info's inspection
// report (jsonreport.h) and comparison (comparisonjson.h) and d88merge's
// report (mergejson.h): RapidJSON's streaming writer, with faster ways to
// write the program's own keys, and handing what it has written to a sink in
// pieces of some 64 KiB, so that a document of any size goes out without
// being held whole.
//
// A document is written as it is walked, member by member in the order its
// schema lists them, with nothing built in between: a report with every
// sector holds hundreds of thousands of objects. The keys are the
// program's own words, letters alone, so they need no escaping.

#include <rapidjson/internal/itoa.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "inspection/jsonsink.h"

namespace d88info {

// RapidJSON's writer, with three ways to write the program's own keys faster
// (on the protected members RapidJSON's own pretty writer builds on).
class Writer : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    using rapidjson::Writer<rapidjson::StringBuffer>::Writer;

    // `length` letters at `name`, as a key: copied between its quotes as
    // they are, without the look for bytes to escape, which for a key of a
    // few letters costs more than the copy.
    void plainKey(const char* name, std::size_t length) {
        Prefix(rapidjson::kStringType);
        char* out = os_->Push(length + 2);
        out[0] = '"';
        std::memcpy(out + 1, name, length);
        out[length + 1] = '"';
        EndValue(true);
    }

    // A whole member, `"name":value`, of the program's own making, whose
    // name and value need no escaping: copied as it is, counted as the
    // name and the value it is.
    void plainMember(const std::string& member) {
        Prefix(rapidjson::kStringType);
        std::memcpy(os_->Push(member.size()), member.data(), member.size());
        ++level_stack_.template Top<Level>()->valueCount;
    }

    // Room for a whole value of the program's own making, `room` bytes at
    // most, to be written straight in (NumberObject); endPlainValue gives
    // back what it did not take. Counted as the one value it is.
    char* beginPlainValue(rapidjson::Type type, std::size_t room) {
        Prefix(type);
        return os_->Push(room);
    }
    void endPlainValue(std::size_t room, std::size_t used) {
        os_->Pop(room - used);
        EndValue(true);
    }

    // A member whose name, `length` letters, is kept at the start of a field
    // of `Space` bytes, and whose value is `number`: what plainKey and Int
    // write, in one step. Each record of a track is ten of them, and this
    // halves the time the writer takes for it: one move for the name, the
    // digits by RapidJSON's own routine straight into place, and the
    // writer's count of the object's names and values kept as Int keeps it.
    template <std::size_t Space, typename Number>
    void numberMember(const char (&name)[Space], std::size_t length, Number number) {
        static_assert(std::is_same_v<Number, std::int32_t> || std::is_same_v<Number, std::int64_t>,
                      "a number RapidJSON writes as Int or Int64");
        // "-2147483648", "-9223372036854775808"
        constexpr std::size_t MaxDigits = sizeof(Number) == 4 ? 11 : 20;
        constexpr std::size_t Room = Space + 3 + MaxDigits;
        Prefix(rapidjson::kStringType);
        char* out = os_->Push(Room);
        out[0] = '"';
        std::memcpy(out + 1, name, Space);
        out[length + 1] = '"';
        out[length + 2] = ':';
        const char* end =
            sizeof(Number) == 4
                ? rapidjson::internal::i32toa(static_cast<std::int32_t>(number), out + length + 3)
                : rapidjson::internal::i64toa(number, out + length + 3);
        os_->Pop(static_cast<std::size_t>(out + Room - end));
        // Prefix counted the name; the value counts as one more.
        ++level_stack_.template Top<Level>()->valueCount;
    }
};

// A member whose value is a number field of an `Object`. Objects of one kind
// that come by the thousand (the records) are written from a table of them:
// a loop over the table takes half the time of the same members written out
// one after another, whose code no longer fits the processor's caches.
// Keys written by numberMember are at most this long; each is kept in a
// field of this size, so that it is copied in one fixed move.
constexpr std::size_t KeySpace = 16;

template <typename Object>
struct NumberField {
    template <std::size_t Size>
    constexpr NumberField(const char (&name)[Size], std::int32_t Object::*member)
        : key{}, length(Size - 1), value(member) {
        static_assert(Size - 1 <= KeySpace, "a key longer than its room");
        for (std::size_t i = 0; i + 1 < Size; ++i) {
            key[i] = name[i];
        }
    }

    char key[KeySpace];
    std::size_t length;
    std::int32_t Object::*value;
};

// An object of numbers written straight into the writer's buffer in one
// step, as the writer would write it member by member (JsonWriter::object).
// Objects of one kind that come by the hundred thousand (the records of
// every track) take half the time this way: the writer's bookkeeping of
// each member is most of what the members one by one cost. `Room` bytes
// are enough for the members the object is given; a table that outgrows it
// is a program's error, which every test that writes such an object finds.
template <std::size_t Room>
class NumberObject {
public:
    // The members of `fields`, from `object`, in the table's order.
    template <typename Object, std::size_t Count>
    NumberObject& numbers(const Object& object, const NumberField<Object> (&fields)[Count]) {
        static_assert(Count * (KeySpace + 4 + MaxDigits32) < Room, "the fields outgrow the room");
        for (const NumberField<Object>& field : fields) {
            char* digits = key(field.key, field.length, MaxDigits32);
            end_ = rapidjson::internal::i32toa(object.*field.value, digits);
        }
        return *this;
    }

    // A member of a number, named by a key of at most KeySpace letters.
    template <std::size_t Size>
    NumberObject& number(const char (&name)[Size], std::int64_t value) {
        static_assert(Size - 1 <= KeySpace, "a key longer than its room");
        char field[KeySpace] = {};
        std::memcpy(field, name, Size - 1);
        end_ = rapidjson::internal::i64toa(value, key(field, Size - 1, MaxDigits64));
        return *this;
    }

    // A whole member of the program's own making, `"name":value`.
    NumberObject& plainMember(const std::string& member) {
        separate(member.size());
        std::memcpy(end_, member.data(), member.size());
        end_ += member.size();
        return *this;
    }

private:
    friend class JsonWriter;

    // "-2147483648", "-9223372036854775808"
    static constexpr std::size_t MaxDigits32 = 11;
    static constexpr std::size_t MaxDigits64 = 20;

    explicit NumberObject(char* room) : start_(room), end_(room) { *end_++ = '{'; }

    // `"name":` for a key kept at the start of a field of KeySpace bytes,
    // copied whole in one fixed move; returns where its value goes.
    char* key(const char* field, std::size_t length, std::size_t digits) {
        separate(KeySpace + 3 + digits);
        end_[0] = '"';
        std::memcpy(end_ + 1, field, KeySpace);
        end_[length + 1] = '"';
        end_[length + 2] = ':';
        return end_ + length + 3;
    }

    // A comma before every member but the first, and room for `size` bytes
    // more and the closing brace.
    void separate(std::size_t size) {
        if (static_cast<std::size_t>(end_ - start_) + 1 + size + 1 > Room) {
            std::abort();
        }
        if (end_ - start_ > 1) {
            *end_++ = ',';
        }
    }

    // The closing brace; the object's length.
    std::size_t close() {
        *end_++ = '}';
        return static_cast<std::size_t>(end_ - start_);
    }

    char* start_;
    char* end_;
};

class JsonWriter {
public:
    explicit JsonWriter(const JsonSink& sink) : writer_(buffer_), sink_(sink) {}

    template <std::size_t Size>
    JsonWriter& key(const char (&name)[Size]) {
        writer_.plainKey(name, Size - 1);
        return *this;
    }
    // A key from one of the program's tables.
    JsonWriter& keyNamed(const char* name) {
        writer_.Key(name, static_cast<rapidjson::SizeType>(std::strlen(name)));
        return *this;
    }

    void value(bool flag) { writer_.Bool(flag); }
    template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
    void value(Number number) {
        if constexpr (std::is_signed_v<Number>) {
            if constexpr (sizeof(Number) <= sizeof(std::int32_t)) {
                writer_.Int(number);
            } else {
                writer_.Int64(number);
            }
        } else if constexpr (sizeof(Number) <= sizeof(std::uint32_t)) {
            writer_.Uint(number);
        } else {
            writer_.Uint64(number);
        }
    }
    void value(const std::string& text) {
        writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    }
    // A name from one of the program's tables, or null when it has none.
    void value(const char* text) {
        if (text == nullptr) {
            null();
        } else {
            writer_.String(text, static_cast<rapidjson::SizeType>(std::strlen(text)));
        }
    }
    template <typename Value>
    void value(const std::optional<Value>& optional) {
        if (optional.has_value()) {
            value(*optional);
        } else {
            null();
        }
    }
    void null() { writer_.Null(); }
    // An object written in one step by `fill`, which is handed a
    // NumberObject of `Room` bytes to give its members to.
    template <std::size_t Room, typename Fill>
    void object(Fill fill) {
        NumberObject<Room> object(writer_.beginPlainValue(rapidjson::kObjectType, Room));
        fill(object);
        writer_.endPlainValue(Room, object.close());
    }

    // A whole member of the program's own making (densityMember).
    JsonWriter& plainMember(const std::string& member) {
        writer_.plainMember(member);
        return *this;
    }

    template <std::size_t Size, typename Value>
    JsonWriter& member(const char (&name)[Size], const Value& v) {
        key(name).value(v);
        return *this;
    }

    // A member of a number, named by a key of at most KeySpace letters.
    template <std::size_t Size, typename Number>
    JsonWriter& number(const char (&name)[Size], Number value) {
        static_assert(Size - 1 <= KeySpace, "a key longer than its room");
        char field[KeySpace] = {};
        std::memcpy(field, name, Size - 1);
        writer_.numberMember(field, Size - 1, value);
        return *this;
    }

    // The members of `fields`, from `object`, in the table's order.
    template <typename Object, std::size_t Count>
    JsonWriter& numbers(const Object& object, const NumberField<Object> (&fields)[Count]) {
        for (const NumberField<Object>& field : fields) {
            writer_.numberMember(field.key, field.length, object.*field.value);
        }
        return *this;
    }

    void startObject() { writer_.StartObject(); }
    void endObject() { writer_.EndObject(); }
    void startArray() { writer_.StartArray(); }
    void endArray() { writer_.EndArray(); }

    // An array of `items`, each written by `write`.
    template <typename Item, typename Write>
    void arrayOf(const std::vector<Item>& items, Write write) {
        startArray();
        for (const Item& item : items) {
            write(*this, item);
        }
        endArray();
    }

    // An array of objects, one for each of `items`, whose members `members`
    // writes.
    template <typename Item, typename Members>
    void objectsOf(const std::vector<Item>& items, Members members) {
        startArray();
        for (const Item& item : items) {
            startObject();
            members(*this, item);
            endObject();
        }
        endArray();
    }

    // Hands what is written so far to the sink, once there is enough of it
    // to be worth a call; `last` hands on the rest.
    void pass(bool last = false) {
        if (last || buffer_.GetSize() >= PieceSize) {
            sink_(buffer_.GetString(), buffer_.GetSize());
            buffer_.Clear();
            handedOn_ = true;
        }
    }

    // The document is given up part way (a file changed while being read).
    // What the sink has not been handed yet is dropped where it has been
    // handed nothing; otherwise the rest goes on too, for the line to be
    // ended where it stopped. Returns whether the sink was handed anything.
    bool abandon() {
        if (handedOn_) {
            pass(true);
        }
        return handedOn_;
    }

private:
    static constexpr std::size_t PieceSize = 1 << 16;

    rapidjson::StringBuffer buffer_;
    Writer writer_;
    const JsonSink& sink_;
    bool handedOn_ = false;
};

}  // namespace d88info
