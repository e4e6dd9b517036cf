"""Refusals that a size decides: a point count or len() that no tree can hold is refused before
any row or item is read.
"""
import numpy as np

import kelvanor as k

# A tree's rows are counted in u32 offsets and every point owns eight rows at least.
MAX_POINTS = 4294967295 // 8


class Huge:
    """A sequence whose len() is more than any cloud holds; reading one of its items fails the test."""

    def __len__(self):
        return 10**12

    def __getitem__(self, index):
        raise AssertionError("an item was read")


def view(rows, columns=3, value=0.0):
    return np.lib.stride_tricks.as_strided(np.full(columns, value), (rows, columns), (0, 8))


def outcome(call):
    try:
        call()
    except (TypeError, ValueError) as e:
        return type(e).__name__, str(e), getattr(e, "__notes__", [])
    return "returned"


def test_a_length_no_tree_holds_is_refused_before_an_item_is_read():
    # The refusal of a list one point too long, as a list is read up to one point past the limit.
    one_too_many = outcome(lambda: k.Pointcloud.from_numpy(view(MAX_POINTS + 1)))
    assert one_too_many[0] == "ValueError" and "TooManyPoints" in one_too_many[1]
    for make in (k.Pointcloud, k.Pointcloud.from_list):
        assert outcome(lambda: make(Huge())) == one_too_many
    # An argument converted after the points still fails first, as it does after a list read
    # up to its one point too many.
    assert outcome(lambda: k.Pointcloud(Huge(), r_range=5)) == outcome(lambda: k.Pointcloud([(0, 0, 0)], r_range=5))


def test_a_row_count_no_tree_holds_is_refused_before_a_row_is_read(run_python):
    # In a child, since reading 10^12 rows would not end. Each huge view against a view of two
    # rows: the count refuses before the rows' NaNs are seen, and the argument checks that come
    # first today (the numbers, then the shape) answer as they do for a small array. A view
    # given as a list of points is refused by its len() as a list one point too long is.
    out = run_python(f"""
        import numpy as np
        import kelvanor as k

        def view(rows, columns=3, value=0.0):
            return np.lib.stride_tricks.as_strided(np.full(columns, value), (rows, columns), (0, 8))

        def outcome(call):
            try:
                call()
            except (TypeError, ValueError) as e:
                return type(e).__name__, str(e), getattr(e, "__notes__", [])
            return "returned"

        huge, nan = view(10**12), view(10**12, value=float("nan"))
        refused = outcome(lambda: k.Pointcloud.from_numpy(huge))
        print(refused == outcome(lambda: k.Pointcloud.from_numpy(nan)))
        print(outcome(lambda: k.Pointcloud.from_numpy(view(10**12, 4))) ==
              outcome(lambda: k.Pointcloud.from_numpy(view(2, 4))))
        print(outcome(lambda: k.Pointcloud.from_numpy(huge, point_radius="x")) ==
              outcome(lambda: k.Pointcloud.from_numpy(view(2), point_radius="x")))
        one_too_many = outcome(lambda: k.Pointcloud.from_numpy(view({MAX_POINTS + 1})))
        print(outcome(lambda: k.Pointcloud(huge)) == one_too_many == outcome(lambda: k.Pointcloud.from_list(huge)))
        print(refused[1])
    """)
    assert out.strip().split("\n") == [
        "True", "True", "True", "True",
        f"cannot build the point search tree: TooManyPoints (it would need {8 * 10**12} afforded rows, "
        "at most 4294967295 fit)",
    ]
