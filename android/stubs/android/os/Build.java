package android.os;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
// Not constants on a phone (read from the system at run time), so not constants here either:
// the calls that read them stay in the compiled code for the API check to see.
public class Build {
    public static final String MODEL = value();

    public static class VERSION {
        public static final int SDK_INT = Integer.parseInt(value());
    }

    private static String value() { throw new RuntimeException("stub"); }
}
