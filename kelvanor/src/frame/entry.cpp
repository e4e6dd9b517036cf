/*
 * Rethrows the exception being handled and picks the Python exception to leave pending by its C++
 * type.
 */
#include "frame/entry.h"

#include "frame/errors.h"

#include <exception>
#include <new>

namespace kv {

PyObject* translate_exception() noexcept {
    try {
        throw;
    } catch (const PyException& e) {
        PyErr_SetString(e.type, e.message.c_str());
        return nullptr;
    } catch (const Panic& p) {
        return raise_panic(p.message);
    } catch (const lanewright::WorkStopped&) {
        // The poll that stopped the work left the handler's exception pending.
        if (PyErr_Occurred()) return nullptr;
        // Returning null with no exception set would break the interpreter's calling rule.
        return raise_panic("native work stopped without a pending exception");
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base, which would otherwise report it as a panic.
        return PyErr_NoMemory();
    } catch (const std::exception& e) {
        return raise_panic(e.what());
    } catch (...) {
        return raise_panic("unknown native exception");
    }
}

}  // namespace kv
