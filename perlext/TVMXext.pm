package TVMXext;
# Text conversion between the local code page and UTF-8, wrapping of stored
# passwords, and directory creation through the Morvex platform, for the
# integration's Perl scripts. The functions are compiled; this file loads them.
use strict;
use warnings;

our $VERSION = '0.01';

require XSLoader;
XSLoader::load('TVMXext', $VERSION);

1;
