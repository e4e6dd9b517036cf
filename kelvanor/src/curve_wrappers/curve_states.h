// The pickle states of the curves and their results: each record as a dictionary of its fields.
// Splines and polylines keep their points as a list of any length; both Bezier degrees share the
// record name "Bezier" and write their fixed points as a list, read back as exactly N points.
// Python-free, so the readers can be run natively on untrusted bytes.
#pragma once

#include "bezier/bezier.h"
#include "codec/pickle/record.h"
#include "curve/results.h"
#include "polyline/polyline.h"
#include "spline/spline.h"

#include <cstddef>
#include <string_view>
#include <tuple>

template <>
struct kelvanor::pickle::RecordSchema<curlavon::Spline> {
    static constexpr std::string_view name = "Spline";
    static constexpr auto fields = std::tuple{field<List<Point>>("points", &curlavon::Spline::points)};
};

template <>
struct kelvanor::pickle::RecordSchema<curlavon::Polyline> {
    static constexpr std::string_view name = "Polyline";
    static constexpr auto fields = std::tuple{field<List<Point>>("points", &curlavon::Polyline::points)};
};

template <std::size_t N>
struct kelvanor::pickle::RecordSchema<curlavon::Bezier<N>> {
    static constexpr std::string_view name = "Bezier";
    static constexpr auto fields =
        std::tuple{field<Array<Point, N, Layout::list>>("points", &curlavon::Bezier<N>::points)};
};

template <>
struct kelvanor::pickle::RecordSchema<curlavon::Nearest> {
    static constexpr std::string_view name = "Nearest";
    static constexpr auto fields = std::tuple{field<F32>("t", &curlavon::Nearest::t),
                                              field<Point>("point", &curlavon::Nearest::point),
                                              field<F32>("dist_sq", &curlavon::Nearest::dist_sq)};
};

template <>
struct kelvanor::pickle::RecordSchema<curlavon::Interval> {
    static constexpr std::string_view name = "Interval";
    static constexpr auto fields = std::tuple{field<F32>("min", &curlavon::Interval::min),
                                              field<F32>("max", &curlavon::Interval::max)};
};
