// Records for exercising the record codec: the Sphere record's layout, and a record with one
// field of every other kind.
#pragma once

#include "codec/pickle/record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// Pairs two plain aggregates with compile-time schemas that tell the codec how to read and write
// them. Each RecordSchema specialization gives a record name and a tuple of entries, each joining
// a key, a field kind and a member pointer, so the structs themselves hold no codec code. The
// sphere schema also serves the Nested field of the larger record.
struct SphereRecord {
    std::array<float, 3> center{};
    float radius = 0;
};

struct Vec3f {
    float x = 0, y = 0, z = 0;
};

struct KindsRecord {
    bool flag = false;
    std::uint32_t index = 0;
    std::uint64_t len = 0;
    Vec3f point;
    std::vector<float> values;
    std::vector<std::vector<float>> rows;
    std::pair<Vec3f, float> plane;
    std::array<float, 2> range{};
    std::array<Vec3f, 2> corners{};  // written as a list
    std::optional<std::array<float, 2>> extra;
    SphereRecord sphere;
};

template <>
struct kelvanor::pickle::RecordSchema<SphereRecord> {
    static constexpr std::string_view name = "Sphere";
    // Point binds to a std::array<float, 3> here and to Vec3f in KindsRecord, so both forms of a
    // point are covered.
    static constexpr auto fields = std::tuple{field<Point>("center", &SphereRecord::center),
                                              field<F32>("radius", &SphereRecord::radius)};
};

template <>
struct kelvanor::pickle::RecordSchema<KindsRecord> {
    static constexpr std::string_view name = "Kinds";
    // Each kind has to suit its member's type level by level: rows is List<List<F32>> over a
    // vector of vectors.
    static constexpr auto fields = std::tuple{
        field<Bool>("flag", &KindsRecord::flag),
        field<U32>("index", &KindsRecord::index),
        field<Count>("len", &KindsRecord::len),
        field<Point>("point", &KindsRecord::point),
        field<List<F32>>("values", &KindsRecord::values),
        field<List<List<F32>>>("rows", &KindsRecord::rows),
        field<Pair<Point, F32>>("plane", &KindsRecord::plane),
        field<Array<F32, 2>>("range", &KindsRecord::range),
        field<Array<Point, 2, Layout::list>>("corners", &KindsRecord::corners),
        field<Optional<Array<F32, 2>>>("extra", &KindsRecord::extra),
        field<Nested>("sphere", &KindsRecord::sphere)};
};
