#include "vrell_wrappers/collider.h"

#include "collider/adds.h"
#include "collider/query.h"
#include "collider/refine.h"
#include "stretch/collider_stretch.h"
#include "collider/transforms.h"
#include "convert/integer.h"
#include "convert/shapes.h"
#include "frame/binding.h"
#include "frame/errors.h"
#include "frame/interned.h"
#include "frame/ref.h"
#include "frame/signals.h"
#include "geom/narrow.h"
#include "math_wrappers/affine3.h"
#include "math_wrappers/mat3.h"
#include "math_wrappers/quat.h"
#include "math_wrappers/vec3.h"
#include "pointcloud/memory_room.h"
#include "pickle_state/collider_state.h"
#include "pickle_state/state_arg.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "vrell_wrappers/capsule.h"
#include "vrell_wrappers/cuboid.h"
#include "vrell_wrappers/cylinder.h"
#include "vrell_wrappers/line.h"
#include "vrell_wrappers/line_segment.h"
#include "vrell_wrappers/plane.h"
#include "vrell_wrappers/pointcloud.h"
#include "vrell_wrappers/ray.h"
#include "vrell_wrappers/sphere.h"
#include "vrell_wrappers/sphere_collection.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kv {

namespace {

using Record = ColliderRecord;
using vrell::Collider;

// --- refused allocations ----------------------------------------------------------------------

// What a writer says when an allocation it asked for is refused: what it was doing, what it was
// making where the refusal does not name it, and whether it writes the collider in place (which
// it then leaves as it was).
struct Writer {
    const char* doing;
    const char* makes;
    bool in_place;
};

constexpr Writer kAdding{"cannot add the shape to the collider", "the collider's copy of the shape", true};
constexpr Writer kIncluding{"cannot include the members in the collider", "the collider's new members", true};
constexpr Writer kMerging{"cannot make the merged collider", "the copy of the collider", false};
constexpr Writer kConverting{"cannot make a collider of it", "the collider's members", false};
constexpr Writer kMoving{"cannot make the moved collider", "its moved members", false};
constexpr Writer kScaling{"cannot make the scaled collider", "its scaled members", false};
constexpr Writer kSweeping{"cannot make the swept collider", "its swept members", false};
constexpr Writer kReading{"cannot read the collider back from its state", "its members", false};

// "{doing}: {refused}, with {room left}", and "; the collider is as it was" for a writer in place.
std::string refused_text(const Writer& w, const std::exception& refused) {
    const auto* room = dynamic_cast<const vrell::RoomRefused*>(&refused);
    std::string text = std::string(w.doing) + ": " +
                       (room ? vrell::room_refused_text(*room)
                             : std::string("an allocation toward ") + w.makes + " was refused") +
                       ", with " + vrell::room_text(vrell::memory_room());
    return w.in_place ? text + "; the collider is as it was" : text;
}

// The writer's result; a refused allocation raises MemoryError with refused_text.
template <class Write>
decltype(auto) writing(const Writer& w, Write&& write) {
    try {
        return write();
    } catch (const std::bad_alloc& refused) {
        raise(PyExc_MemoryError, refused_text(w, refused));
    }
}

// --- the converter ------------------------------------------------------------------------------

// An error that a reading which does not fit must not hide: a refused borrow (the object may be
// readable, only not now, and an answer without its members would be wrong), a MemoryError, a
// signal handler's exception and what is no Exception (KeyboardInterrupt, SystemExit).
bool passes_through(PyObject* exc) {
    return !PyErr_GivenExceptionMatches(exc, PyExc_Exception) || PyErr_GivenExceptionMatches(exc, PyExc_MemoryError) ||
           is_borrow_refusal(exc) || is_signal_exception(exc);
}

// Drops the pending error of a reading that did not fit (true), unless it passes through (false,
// left pending).
bool discard_unfit() {
    PyObject* exc = PyErr_GetRaisedException();
    if (!exc) return true;
    if (passes_through(exc)) {
        PyErr_SetRaisedException(exc);
        return false;
    }
    Py_DECREF(exc);
    return true;
}

// A shared borrow of an exact Collider for the length of one copy.
bool copy_collider(PyObject* obj, Collider& out) {
    return shared_reading<Record>(obj, false, [&](const Record& rec) {
        out = rec.collider;
        return true;
    });
}

// The rows of a sphere store as spheres.
void add_sphere_rows(vrell::MemberBatch& c, const vrell::SphereSoa& s) {
    for (std::uint64_t i = 0; i < s.count; ++i)
        c.add(vrell::Sphere{{s.buffer[i], s.buffer[s.stride + i], s.buffer[2 * s.stride + i]},
                            s.buffer[3 * s.stride + i]});
}

// obj.Name(): nullptr with nothing set where the object has no such attribute (told without an
// AttributeError made for it), nullptr with the error set where the look-up or the call fails.
template <Str Name>
PyObject* call_accessor(PyObject* obj) {
    PyObject* name = interned<Name>.get();
    const Ref method{name ? get_attribute(obj, name, Mode::quiet) : nullptr};
    return method ? PyObject_CallNoArgs(method.get()) : nullptr;
}

// Every item of a non-str sequence read by `extract`, in iteration order (the signal handlers run
// every so many items).
template <class R, bool (*Extract)(PyObject*, R&, Mode)>
bool read_list(PyObject* seq, std::vector<R>& out) {
    if (PyUnicode_Check(seq)) {
        PyErr_SetString(PyExc_TypeError, "a str cannot be read as a sequence of shapes");
        return false;
    }
    if (!PySequence_Check(seq)) {
        raise_type_mismatch(seq, "Sequence");
        return false;
    }
    const Ref it{PyObject_GetIter(seq)};
    if (!it) return false;
    std::vector<R> items;
    ItemWalk walk;
    while (const Ref item{PyIter_Next(it.get())}) {
        R rec{};
        if (!Extract(item.get(), rec, Mode::report)) return false;
        items.push_back(std::move(rec));
        if (!walk_on(walk)) return false;
    }
    if (PyErr_Occurred()) return false;
    out = std::move(items);
    return true;
}

// Replaces the pending exception with TypeError "PyCollider: {name}() is not a sequence of
// shapes: {type}: {str}", not chained; one that passes through stays as it is, and so does one
// that its str() raises and that passes through.
void raise_not_shapes(const char* name) {
    Ref exc{PyErr_GetRaisedException()};
    if (exc && passes_through(exc.get())) {
        PyErr_SetRaisedException(exc.release());
        return;
    }
    std::string inner = "<unknown>";
    if (exc) {
        if (const Ref qualname{PyType_GetQualName(Py_TYPE(exc.get()))})
            if (const char* q = PyUnicode_AsUTF8(qualname.get())) inner = q;
        PyErr_Clear();
        std::string described;
        if (!exception_text(exc.get(), described)) return;
        inner += ": " + described;
    }
    PyErr_Format(PyExc_TypeError, "PyCollider: %s() is not a sequence of shapes: %s", name, inner.c_str());
}

// The strict accessor `name`: true when it answered and its items were added; false with
// nothing set when the call failed; false with the TypeError set when the result is no list of
// the kind.
template <Str Name, class R, bool (*Extract)(PyObject*, R&, Mode)>
bool read_accessor(PyObject* obj, vrell::MemberBatch& c, bool& failed) {
    Ref result{call_accessor<Name>(obj)};
    if (!result) {
        failed = !discard_unfit();
        return false;
    }
    std::vector<R> items;
    const bool ok = read_list<R, Extract>(result.get(), items);
    result.reset();
    if (!ok) {
        raise_not_shapes(Name.v);
        failed = true;
        return false;
    }
    for (R& item : items) c.add(vrell::AnyShape(std::move(item)));
    return true;
}

// spheres(): fails the conversion only with an error discard_unfit keeps. A SphereCollection's
// rows; else a list of spheres, all or nothing; else __len__ and __getitem__, skipping the items
// that do not read, up to the first IndexError (the signal handlers run every so many indices).
bool read_spheres_accessor(PyObject* obj, vrell::MemberBatch& c, bool& failed) {
    const Ref result{call_accessor<"spheres">(obj)};
    if (!result) {
        failed = !discard_unfit();
        return false;
    }
    const auto done = [&](bool ok) {
        if (!ok) failed = true;
        return true;
    };
    if (PyObject_TypeCheck(result.get(), class_type_or_panic(sphere_collection_class))) {
        SphereCollectionRecord copy;
        if (extract_sphere_collection(result.get(), copy)) {
            add_sphere_rows(c, copy.spheres);
            return done(true);
        }
        if (!discard_unfit()) return done(false);
    }
    std::vector<vrell::Sphere> spheres;
    if (read_list<vrell::Sphere, &extract_sphere>(result.get(), spheres)) {
        for (const vrell::Sphere& s : spheres) c.add(s);
        return done(true);
    }
    if (!discard_unfit()) return done(false);
    U64 n{};
    if (const Ref len{call_accessor<"__len__">(result.get())}; !len || !Arg<U64>::get(len.get(), n))
        return done(discard_unfit());
    PyObject* getitem = interned<"__getitem__">.get();
    if (!getitem) return done(false);
    ItemWalk walk;
    for (std::uint64_t i = 0; i < n.v; ++i) {
        if (!walk_on(walk)) return done(false);
        const Ref index{PyLong_FromUnsignedLongLong(i)};
        const Ref item{index ? PyObject_CallMethodOneArg(result.get(), getitem, index.get()) : nullptr};
        if (!item && PyErr_ExceptionMatches(PyExc_IndexError)) {
            PyErr_Clear();  // the sequence ended before its length
            break;
        }
        vrell::Sphere s{};
        if (item && extract_sphere(item.get(), s)) c.add(s);
        else if (!discard_unfit()) return done(false);
    }
    return done(true);
}

bool read_accessors(PyObject* obj, vrell::MemberBatch& c) {
    bool answered = false, failed = false;
    const auto step = [&](bool ok) {
        answered = answered || ok;
        return !failed;
    };
    if (!step(read_spheres_accessor(obj, c, failed)) ||
        !step(read_accessor<"capsules", vrell::Capsule, &extract_capsule>(obj, c, failed)) ||
        !step(read_accessor<"cuboids", vrell::Cuboid, &extract_cuboid>(obj, c, failed)) ||
        !step(read_accessor<"cylinders", vrell::Cylinder, &extract_cylinder>(obj, c, failed)) ||
        !step(read_accessor<"planes", vrell::Plane, &extract_plane>(obj, c, failed)) ||
        !step(read_accessor<"polytopes", vrell::ConvexPolytope, &extract_convex_polytope>(obj, c, failed)) ||
        !step(read_accessor<"polygons", vrell::ConvexPolygon, &extract_convex_polygon>(obj, c, failed)) ||
        !step(read_accessor<"lines", vrell::Line, &extract_line>(obj, c, failed)) ||
        !step(read_accessor<"rays", vrell::Ray, &extract_ray>(obj, c, failed)) ||
        !step(read_accessor<"segments", vrell::LineSegment, &extract_line_segment>(obj, c, failed)))
        return false;
    const bool clouds = read_accessor<"pointclouds", vrell::Pointcloud, &extract_pointcloud>(obj, c, failed);
    if (failed) return false;
    if (clouds || answered) return true;
    PyObject* name = PyType_GetName(Py_TYPE(obj));
    if (!name) return false;
    PyErr_Format(PyExc_TypeError,
                 "expected a Shape, a sequence of Shapes, or a Collider-like object; `%U` exposes none of the "
                 "collider accessors",
                 name);
    Py_DECREF(name);
    return false;
}

// The item of an exact list or tuple at `i`, which moves on, as the sequence's iterator reads
// it: a list's length is asked anew each time (the items' own code may change it); nullptr at
// the end.
PyObject* next_listed(PyObject* seq, Py_ssize_t& i) {
    if (PyTuple_CheckExact(seq)) return i < PyTuple_GET_SIZE(seq) ? Py_NewRef(PyTuple_GET_ITEM(seq, i++)) : nullptr;
    if (i >= PyList_GET_SIZE(seq)) return nullptr;
#if PY_VERSION_HEX >= 0x030D0000
    PyObject* item = PyList_GetItemRef(seq, i++);
    if (!item) PyErr_Clear();  // another thread shortened the list meanwhile: its end
    return item;
#else
    return Py_NewRef(PyList_GET_ITEM(seq, i++));
#endif
}

// The items next() gives, in order, up to the first nullptr (the signal handlers run every so
// many items).
template <class Next>
bool read_items(Next&& next, vrell::MemberBatch& c) {
    ItemWalk walk;
    while (const Ref item{next()}) {
        bool ok = true;
        if (is_exact(item.get(), collider_class)) {
            Collider copy;
            ok = copy_collider(item.get(), copy);
            if (ok) c.include(std::move(copy));
        } else {
            ShapeArg shape;
            if (extract_shape(item.get(), shape)) {
                c.add(vrell::copy_of(shape.get()));
            } else {
                ok = false;
                if (discard_unfit())
                    PyErr_SetString(PyExc_TypeError, "PyCollider: sequence item is not a Shape or Collider");
            }
        }
        if (!ok || !walk_on(walk)) return false;
    }
    return !PyErr_Occurred();
}

// The members of what stands for a collider, but for a Collider itself. The exact classes come
// first: a shape (extract_shape tries its classes first), a list or a tuple, none of which has an
// attribute a shape is read by, read item by item in place. Anything else is read as a shape by
// its attributes, else iterated, else read by its accessors.
bool read_members(PyObject* obj, vrell::MemberBatch& c) {
    if (obj == Py_None) return true;
    if (PyList_CheckExact(obj) || PyTuple_CheckExact(obj)) {
        Py_ssize_t i = 0;
        return read_items([&] { return next_listed(obj, i); }, c);
    }
    ShapeArg shape;
    if (extract_shape(obj, shape)) {
        c.add(vrell::copy_of(shape.get()));
        return true;
    }
    if (!discard_unfit()) return false;
    // iter() of an object whose type offers neither __iter__ nor a sequence's items can only raise
    // its TypeError: the accessors are read without making it.
    if (!Py_TYPE(obj)->tp_iter && !PySequence_Check(obj)) return read_accessors(obj, c);
    const Ref it{PyObject_GetIter(obj)};
    if (it) return read_items([&] { return PyIter_Next(it.get()); }, c);
    return discard_unfit() && read_accessors(obj, c);
}

}  // namespace

namespace {

// An exact Collider is copied whole; the members of anything else go straight into `out`, the
// caller's new record, as one batch.
bool collider_of(PyObject* obj, ColliderRecord& out) {
    if (is_exact(obj, collider_class)) return copy_collider(obj, out.collider);
    vrell::MemberBatch batch(out.collider);
    if (!read_members(obj, batch)) return false;
    batch.done();
    return true;
}

}  // namespace

bool extract_collider(PyObject* obj, ColliderRecord& out) {
    try {
        return collider_of(obj, out);
    } catch (const std::bad_alloc& refused) {
        PyErr_SetString(PyExc_MemoryError, refused_text(kConverting, refused).c_str());
        return false;
    }
}

// collides_other's argument: a collider, or a lone Pointcloud read where it lies as a Pointcloud
// parameter reads it (an exact instance). Anything else converts into a collider of the holder's
// own, and an exact Collider is read where it lies under a shared borrow held for the call
// (lend_shared).
using CloudOrCollider = std::variant<const ColliderRecord*, const vrell::Pointcloud*>;

template <>
struct Held<const CloudOrCollider&> {
    using type = InPlace<ColliderRecord, CloudOrCollider>;
};

template <>
struct Arg<InPlace<ColliderRecord, CloudOrCollider>> {
    static bool get(PyObject* o, InPlace<ColliderRecord, CloudOrCollider>& out) {
        if (is_exact<vrell::Pointcloud>(o)) {
            out.lend(&record<vrell::Pointcloud>(o));
            return true;
        }
        return lend_shared(o, out);
    }
};

namespace {

// --- construction and whole-collider operations ---------------------------------------------------

// Collider(*, __pickle_state__=None).
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static constexpr FunctionDescription desc{"Collider", "__new__", {}, 0, pickle_state_kw};
    PyObject* bound[1];
    if (!bind(desc, args, kwargs, bound)) return nullptr;
    Collider c;
    if (bound[0] && bound[0] != Py_None) {
        StateBytes bytes;
        if (!state_arg_bytes(bound[0], bytes)) return nullptr;
        std::optional<kelvanor::pickle::DecodeError> error;
        if (!writing(kReading, [&] {
                return run_with_signals([&](lanewright::PollMeter& meter) {
                    error = kelvanor::pickle::decode_collider_state(bytes, c, meter);
                });
            }))
            return nullptr;
        if (error) {
            PyErr_SetString(PyExc_ValueError, error->message().c_str());
            return nullptr;
        }
    }
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj) emplace_record<Record>(obj, std::move(c));
    return obj;
}

PyObject* add(Record& c, const vrell::AnyShapeRef& shape) {
    writing(kAdding, [&] { vrell::collider_add(c.collider, vrell::copy_of(shape)); });
    Py_RETURN_NONE;
}

// The argument of include, merge, with_any and from_any is kept: each gets a converted copy of
// its own (by value), moved on, not copied again.
PyObject* include(Record& c, Record other) {
    writing(kIncluding, [&] { vrell::collider_include(c.collider, std::move(other.collider)); });
    Py_RETURN_NONE;
}

Record merge(const Record& c, Record other) {
    return writing(kMerging, [&] {
        Record out{c.collider, {}};
        vrell::collider_include(out.collider, std::move(other.collider));
        return out;
    });
}

Record from_any(Record obstacles) { return Record{std::move(obstacles.collider), {}}; }

long long mask(const Record& c) { return c.collider.mask; }

PyObject* state_args(const Record& c) { return getnewargs_ex(kelvanor::pickle::encode_collider_state(c.collider)); }

PyObject* repr(PyObject* self) {
    return shared_reading<Record>(self, nullptr, [](const Record& c) {
        char text[32];
        std::snprintf(text, sizeof text, "Collider(mask=0x%04x)", static_cast<unsigned>(c.collider.mask));
        return PyUnicode_FromString(text);
    });
}

// --- member getters ---------------------------------------------------------------------------

// A new list of one new shape object per record, in order.
template <class R>
PyObject* shape_list(std::vector<R> items) {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(items.size()));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < items.size(); ++i) {
        PyObject* item = shape_to_py(vrell::AnyShape(std::move(items[i])));
        if (!item) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
    }
    return list;
}

template <class Kind>
PyObject* axis_rows(const vrell::CapsuleSoa& store) {
    std::vector<vrell::AxisShape<Kind>> items;
    items.reserve(store.count);
    for (std::uint64_t i = 0; i < store.count; ++i) items.push_back(vrell::capsule_soa_get<Kind>(store, i));
    return shape_list(std::move(items));
}

PyObject* capsules(const Record& c) { return axis_rows<vrell::CapsuleKind>(c.collider.capsules.items); }
PyObject* cylinders(const Record& c) { return axis_rows<vrell::CylinderKind>(c.collider.cylinders.items); }

PyObject* cuboids(const Record& c) {
    const vrell::CuboidSoa& store = c.collider.cuboids.items;
    std::vector<vrell::Cuboid> items;
    items.reserve(store.count);
    for (std::uint64_t i = 0; i < store.count; ++i) items.push_back(vrell::cuboid_soa_get(store, i));
    return shape_list(std::move(items));
}

PyObject* planes(const Record& c) { return shape_list(c.collider.planes); }
PyObject* polygons(const Record& c) { return shape_list(c.collider.polygons.items); }
PyObject* polytopes(const Record& c) { return shape_list(c.collider.polytopes.items); }
PyObject* lines(const Record& c) { return shape_list(c.collider.lines); }
PyObject* rays(const Record& c) { return shape_list(c.collider.rays); }
PyObject* segments(const Record& c) { return shape_list(c.collider.segments.items); }
PyObject* pointclouds(const Record& c) { return shape_list(c.collider.pointclouds.items); }

SphereCollectionRecord spheres(const Record& c) { return SphereCollectionRecord{c.collider.spheres, {}}; }

// --- queries and bounds ----------------------------------------------------------------------

// Whether some member touches the shape: the query of the shape's kind.
bool collides(const Record& c, const vrell::AnyShapeRef& s) {
    using vrell::ShapeKind;
    const Collider& col = c.collider;
    switch (vrell::kind_of(s)) {
        case ShapeKind::sphere: return vrell::collider_vs_sphere(*std::get<const vrell::Sphere*>(s), col);
        case ShapeKind::capsule: return vrell::collider_vs_capsule(*std::get<const vrell::Capsule*>(s), col);
        case ShapeKind::cuboid: return vrell::collider_vs_cuboid(*std::get<const vrell::Cuboid*>(s), col);
        case ShapeKind::cylinder: return vrell::collider_vs_cylinder(*std::get<const vrell::Cylinder*>(s), col);
        case ShapeKind::convex_polytope:
            return vrell::collider_vs_polytope(*std::get<const vrell::ConvexPolytope*>(s), col);
        case ShapeKind::convex_polygon:
            return vrell::collider_vs_polygon(*std::get<const vrell::ConvexPolygon*>(s), col);
        case ShapeKind::line: return vrell::collider_vs_line(*std::get<const vrell::Line*>(s), col);
        case ShapeKind::ray: return vrell::collider_vs_ray(*std::get<const vrell::Ray*>(s), col);
        case ShapeKind::line_segment:
            return vrell::collider_vs_segment(*std::get<const vrell::LineSegment*>(s), col);
        case ShapeKind::plane: return vrell::collider_vs_plane(*std::get<const vrell::Plane*>(s), col);
        case ShapeKind::pointcloud: break;
    }
    raise(PyExc_ValueError, "Pointcloud cannot query a Collider<Pointcloud>; use individual shape queries instead");
}

// A lone cloud is asked as a collider of it alone would be, without making one.
bool collides_other(const Record& c, const CloudOrCollider& other) {
    if (const auto* cloud = std::get_if<const vrell::Pointcloud*>(&other))
        return vrell::collider_vs_pointcloud_alone(c.collider, **cloud);
    return vrell::collider_vs_collider(c.collider, (*std::get_if<const Record*>(&other))->collider);
}

// The axis-aligned box around the bounding sphere; its centre is recomputed from the corners.
vrell::Cuboid aabb(const Record& c) {
    const vrell::Sphere& s = c.collider.bounding_sphere;
    const float r = s.radius;
    const vrell::Vec3f lo{s.center.x - r, s.center.y - r, s.center.z - r};
    const vrell::Vec3f hi{s.center.x + r, s.center.y + r, s.center.z + r};
    return vrell::Cuboid{vrell::scale(vrell::add(lo, hi), 0.5f),
                         {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                         vrell::scale(vrell::sub(hi, lo), 0.5f),
                         true};
}

vrell::Sphere broadphase(const Record& c) { return c.collider.bounding_sphere; }

PyObject* refine_bounding(Record& c) {
    vrell::collider_refine_bounding(c.collider);
    Py_RETURN_NONE;
}

// --- transforms ------------------------------------------------------------------------------

// Member point clouds scale as Pointcloud.scaled does, and a factor it refuses is refused here.
Record scaled(const Record& c, double factor) {
    auto made = writing(kScaling, [&] {
        return with_signals([&](lanewright::PollMeter& meter) {
            return vrell::collider_scaled(c.collider, static_cast<float>(factor), meter);
        });
    });
    if (auto* failure = std::get_if<vrell::CaptFailure>(&made)) raise_build_failure(*failure);
    return Record{std::move(std::get<Collider>(made)), {}};
}
// The collider swept along the translation, or None when it holds a point cloud.
PyObject* try_stretch_d(const Record& c, const vmath::Vec3& translation) {
    std::optional<Collider> swept = writing(kSweeping, [&] {
        return with_signals([&](lanewright::PollMeter& meter) {
            return vrell::collider_stretch(c.collider, vrell::narrow(translation), meter);
        });
    });
    if (!swept) Py_RETURN_NONE;
    return to_python(Record{std::move(*swept), {}});
}

// The motions make the moved collider straight in the new object's record.
PyObject* translated(const Record& c, const vmath::Vec3& offset) {
    return to_python_computed([&] {
        return writing(kMoving, [&] { return Record{vrell::collider_translated(c.collider, vrell::narrow(offset)), {}}; });
    });
}
PyObject* rotated_mat(const Record& c, const vmath::Mat3& mat) {
    return to_python_computed([&] {
        return writing(kMoving, [&] { return Record{vrell::collider_rotated(c.collider, vrell::narrow(mat)), {}}; });
    });
}
PyObject* rotated_quat(const Record& c, const vmath::Quat& quat) {
    return to_python_computed([&] {
        return writing(kMoving, [&] { return Record{vrell::collider_rotated(c.collider, vrell::narrow(quat)), {}}; });
    });
}
PyObject* transformed(const Record& c, const vmath::Affine3& mat) {
    return to_python_computed([&] {
        return writing(kMoving, [&] { return Record{vrell::collider_transformed(c.collider, vrell::narrow(mat)), {}}; });
    });
}

const PyType_Slot slots[] = {
    {Py_tp_new, slot_fn(&new_entry<&construct>)},
    {Py_tp_repr, slot_fn(&unary_entry<&repr>)},
};

const MethodBlock own{
    .methods = Methods<Record,
                       Method<"add", exclusive<&add>, "shape">,
                       Method<"include", exclusive<&include>, "other">,
                       Method<"merge", shared<&merge>, "other">,
                       Method<"with_any", shared<&merge>, "obstacle">,
                       Static<"from_any", &from_any, "obstacles">,
                       Method<"mask", shared<&mask>>,
                       Method<"capsules", shared<&capsules>>,
                       Method<"cuboids", shared<&cuboids>>,
                       Method<"cylinders", shared<&cylinders>>,
                       Method<"planes", shared<&planes>>,
                       Method<"polygons", shared<&polygons>>,
                       Method<"polytopes", shared<&polytopes>>,
                       Method<"spheres", shared<&spheres>>,
                       Method<"lines", shared<&lines>>,
                       Method<"rays", shared<&rays>>,
                       Method<"segments", shared<&segments>>,
                       Method<"pointclouds", shared<&pointclouds>>,
                       Method<"collides", shared<&collides>, "shape">,
                       Method<"collides_other", shared<&collides_other>, "other">,
                       Method<"aabb", shared<&aabb>>,
                       Method<"obb", shared<&aabb>>,
                       Method<"broadphase", shared<&broadphase>>,
                       Method<"refine_bounding", exclusive<&refine_bounding>>,
                       Method<"scaled", shared<&scaled>, "factor">,
                       Method<"translated", shared<&translated>, "offset">,
                       Method<"try_stretch_d", shared<&try_stretch_d>, "translation">,
                       Method<"rotated_mat", shared<&rotated_mat>, "mat">,
                       Method<"rotated_quat", shared<&rotated_quat>, "quat">,
                       Method<"transformed", shared<&transformed>, "mat">,
                       Method<"__getnewargs_ex__", shared<&state_args>>>::table,
    .slots = slots,
};

const MethodBlock* const blocks[] = {&own};

}  // namespace

constinit ClassDef collider_class =
    describe<ColliderRecord>("Collider(*, __pickle_state__=None)\n--\n\n", blocks, no_fields);

}  // namespace kv
