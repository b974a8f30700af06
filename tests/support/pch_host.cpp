// Nothing of its own: the target that builds the tests' shared precompiled header.
