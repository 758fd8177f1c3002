// IMAG helper library
