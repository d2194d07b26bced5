"""Genotypes from files, bits and seeds, their bits and their rules in words."""

import copy
import os
import pickle
import struct

import numpy as np
import pytest

from conftest import PANEL, run_tool

BITS = 570


def set_only(*positions):
    bits = np.zeros(BITS, dtype=np.uint8)
    bits[list(positions)] = 1
    return bits


def clear_only(*positions):
    return 1 - set_only(*positions)


# (file contents, the bits they give): the tools' reading rules.
FILES = [
    (b"", set_only()),
    (b"1" * BITS + b"\n", clear_only()),
    (b"1" * 569, clear_only(569)),
    (b"1" * 285 + b"\r\n" + b"1" * 285, clear_only(285)),  # CR LF is one character
    (b"1" * 10 + b"\r1" + b"1" * 600, clear_only(10)),  # a lone CR is a character
    (b"10" * 5 + b"\x1a" + b"1" * 600, set_only(0, 2, 4, 6, 8)),  # byte 26 ends the text
    (b"1 1\t1x1\x001\xff", set_only(0, 2, 4, 6, 8)),
]


@pytest.mark.parametrize("contents, bits", FILES, ids=range(len(FILES)))
def test_a_file_reads_as_the_tools_read_it(evoball, tmp_path, contents, bits):
    path = tmp_path / "genotype.txt"
    path.write_bytes(contents)
    read = evoball.Genotype.from_file(path)
    assert read.bits.tobytes() == bits.tobytes()
    assert evoball.Genotype.from_file(str(path)) == read


def test_bits_are_a_new_uint8_array(evoball):
    genotype = evoball.Genotype.from_file(PANEL / "hand-made-red.txt")
    bits = genotype.bits
    assert bits.dtype == np.uint8 and bits.shape == (BITS,)
    assert set(np.unique(bits)) == {0, 1}
    bits[:] = 0
    assert genotype.bits.any(), "changing the array must not change the genotype"


def test_bits_text_and_array_give_the_same_genotype(evoball):
    genotype = evoball.Genotype.from_file(PANEL / "hand-made-blue.txt")
    text = (PANEL / "hand-made-blue.txt").read_text()[:BITS]
    assert str(genotype) == text
    for same in (text, genotype.bits, genotype.bits.astype(np.int64), genotype.bits.astype(bool),
                 list(genotype.bits.tolist())):
        assert evoball.Genotype(same) == genotype
        assert hash(evoball.Genotype(same)) == hash(genotype)
    assert evoball.Genotype(clear_only(3)) != genotype


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_a_genotype_pickles_to_itself_under_every_protocol(evoball, protocol):
    genotype = evoball.Genotype.random(99)
    back = pickle.loads(pickle.dumps(genotype, protocol))
    assert type(back) is evoball.Genotype
    assert back.bits.tobytes() == genotype.bits.tobytes()
    assert copy.copy(genotype) == copy.deepcopy(genotype) == genotype


def test_a_genotype_pickled_by_the_earlier_pickling_still_loads(evoball):
    genotype = evoball.Genotype.random(98)
    text = str(genotype).encode()
    # The bytes the earlier pickling wrote under protocol 2: the class, made
    # empty by NEWOBJ, then BUILD with a state of one text (__setstate__).
    written = (b"\x80\x02cevoball\nGenotype\nq\x00)\x81q\x01X" + struct.pack("<I", len(text))
               + text + b"q\x02\x85q\x03b.")
    assert pickle.loads(written).bits.tobytes() == genotype.bits.tobytes()


@pytest.mark.parametrize("bad", [
    "0" * 569, "0" * 571, "0" * 569 + "2", "0" * 569 + " ", "", b"0" * BITS,
    np.zeros(569, dtype=np.uint8), np.zeros((2, 285), dtype=np.uint8),
    np.zeros((BITS, 1), dtype=np.uint8), clear_only() * 2, -clear_only().astype(int),
    np.zeros(BITS), [0.0] * BITS, ["0"] * BITS, None, 0, object(),
])
def test_bits_that_are_not_570_zeros_and_ones_raise_value_error(evoball, bad):
    with pytest.raises(ValueError):
        evoball.Genotype(bad)


def test_a_missing_file_raises_file_not_found_naming_it(evoball, tmp_path):
    path = tmp_path / "no-such-genotype.txt"
    with pytest.raises(FileNotFoundError) as raised:
        evoball.Genotype.from_file(path)
    assert raised.value.filename == str(path)
    assert str(path) in str(raised.value)


def test_a_folder_or_an_unreadable_file_raises_its_os_error(evoball, tmp_path):
    with pytest.raises(IsADirectoryError):
        evoball.Genotype.from_file(tmp_path)
    locked = tmp_path / "locked.txt"
    locked.write_text("1" * BITS)
    locked.chmod(0)
    if os.access(locked, os.R_OK):
        pytest.skip("this user reads every file")
    with pytest.raises(PermissionError):
        evoball.Genotype.from_file(locked)


@pytest.mark.parametrize("path, error", [(None, TypeError), (3, TypeError),
                                         ("a\0b", ValueError)])
def test_a_path_that_is_no_path_is_refused(evoball, path, error):
    with pytest.raises(error):
        evoball.Genotype.from_file(path)


@pytest.mark.parametrize("seed", [1000001, 1000002, 1000003])
def test_random_draws_the_panel_genotype_of_its_seed(evoball, seed):
    assert evoball.Genotype.random(seed) == \
        evoball.Genotype.from_file(PANEL / f"random-{seed}.txt")


def test_random_depends_only_on_the_seed(evoball):
    assert evoball.Genotype.random(5) == evoball.Genotype.random(np.int64(5))
    assert evoball.Genotype.random(5) != evoball.Genotype.random(6)
    assert evoball.Genotype.random(0) != evoball.Genotype.random(4294967295)


@pytest.mark.parametrize("seed, error", [(-1, ValueError), (2 ** 32, ValueError),
                                         (0.5, TypeError), ("1", TypeError)])
def test_random_refuses_a_seed_out_of_range(evoball, seed, error):
    with pytest.raises(error):
        evoball.Genotype.random(seed)


@pytest.mark.parametrize("name", sorted(p.name for p in PANEL.glob("*.txt")))
@pytest.mark.parametrize("show_all", [False, True])
def test_explain_is_the_text_of_evoball_explain(evoball, name, show_all):
    path = PANEL / name
    printed = run_tool("explain", *(["--all"] if show_all else []), path)
    assert printed == f"{path}:\n" + evoball.Genotype.from_file(path).explain(all=show_all)


def test_save_writes_the_programs_file_and_reads_back(evoball, tmp_path):
    genotype = evoball.Genotype.random(99)
    path = tmp_path / "saved.txt"
    genotype.save(path)
    assert path.read_bytes() == str(genotype).encode() + b"\n"
    assert evoball.Genotype.from_file(path) == genotype
    run_tool("explain", path)  # a tool reads it


def test_a_failed_save_leaves_the_old_file(evoball, tmp_path):
    path = tmp_path / "kept.txt"
    path.write_text("old")
    (tmp_path / "folder").mkdir()
    with pytest.raises(ValueError, match="folder"):
        evoball.Genotype.random(1).save(tmp_path / "folder" / "missing" / "x.txt")
    assert path.read_text() == "old"


def test_mutate_flips_bits_at_its_rate_reproducibly(evoball):
    parent = evoball.Genotype.random(5)
    assert parent.mutate(0.0, 1) == parent
    assert (parent.mutate(1.0, 1).bits == 1 - parent.bits).all()
    child = parent.mutate(0.1, 7)
    assert child == parent.mutate(0.1, 7) and child != parent.mutate(0.1, 8)
    flipped = int((child.bits != parent.bits).sum())
    assert 25 <= flipped <= 95  # 57 expected; the seed fixes it
    assert str(parent) == str(evoball.Genotype.random(5))  # the parent is unchanged


@pytest.mark.parametrize("kind, cuts", [("one-point", 1), ("two-point", 2)])
def test_point_crossover_takes_runs_of_bits(evoball, kind, cuts):
    zero = evoball.Genotype("0" * BITS)
    one = evoball.Genotype("1" * BITS)
    for seed in range(20):
        child = zero.crossover(one, seed, kind).bits
        changes = int((np.diff(child.astype(int)) != 0).sum())
        assert child[0] == 0 and 1 <= changes <= cuts and child.any()
        if cuts == 1:
            assert child[-1] == 1
        assert child.tolist() == zero.crossover(one, seed, kind).bits.tolist()


def test_uniform_crossover_takes_each_bit_from_a_parent(evoball):
    a, b = evoball.Genotype.random(1), evoball.Genotype.random(2)
    child = a.crossover(b, 3)
    assert ((child.bits == a.bits) | (child.bits == b.bits)).all()
    from_b = int(((child.bits == b.bits) & (a.bits != b.bits)).sum())
    differ = int((a.bits != b.bits).sum())
    assert 0.3 * differ < from_b < 0.7 * differ
    assert child == a.crossover(b, 3) and child != a.crossover(b, 4)


def test_repr_does_not_print_the_bits(evoball):
    genotype = evoball.Genotype.random(5)
    assert str(genotype) not in repr(genotype) and len(repr(genotype)) < 80
    with pytest.raises(TypeError) as raised:
        evoball.Match(genotype, genotype, clock=1, colour="red")
    assert str(genotype) not in str(raised.value)
