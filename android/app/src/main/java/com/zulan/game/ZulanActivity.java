package com.zulan.game;

import android.app.AlarmManager;
import android.app.PendingIntent;
import android.content.Context;
import android.content.Intent;
import android.content.SharedPreferences;
import android.content.pm.PackageInfo;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import android.net.Uri;
import android.os.Build;
import android.os.SystemClock;
import android.provider.Settings;
import android.util.Base64;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.security.KeyStore;
import java.security.cert.Certificate;
import java.util.Enumeration;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL runs the native game (libmain.so); the static methods below are
 * what the platform layer's Android bridge (engine/platform/android/) calls through JNI.
 */
public class ZulanActivity extends SDLActivity {
    private static final int MAX_REMINDERS = 8;
    private static final String POST_NOTIFICATIONS = "android.permission.POST_NOTIFICATIONS";
    private static final int ASK_NOTIFICATIONS = 33;
    private static boolean askedForNotifications = false;

    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "main"};
    }

    @Override
    protected String[] getArguments() {
        // content/ and assets/ from the APK, unpacked once per version into the files folder,
        // where the game runs from (saved progress and the log live there too, through SDL's
        // preference path).
        unpackAssets();
        return new String[0];
    }

    private void unpackAssets() {
        SharedPreferences prefs = getSharedPreferences("zulan", MODE_PRIVATE);
        long version;
        try {
            version = versionCode(getPackageManager().getPackageInfo(getPackageName(), 0));
        } catch (Exception e) {
            version = -1;
        }
        if (prefs.getLong("unpacked", -2) == version) return;
        try {
            copyTree(getAssets(), "content", getFilesDir());
            copyTree(getAssets(), "assets", getFilesDir());
            prefs.edit().putLong("unpacked", version).apply();
        } catch (IOException e) {
            android.util.Log.e("zulan", "unpacking the game's files failed", e);
        }
    }

    /** The app's version code: getLongVersionCode() from API 28, the int field before. */
    @SuppressWarnings("deprecation")
    static long versionCode(PackageInfo info) {
        if (Build.VERSION.SDK_INT >= 28) return info.getLongVersionCode();
        return info.versionCode;
    }

    private static void copyTree(AssetManager am, String path, File root) throws IOException {
        String[] children = am.list(path);
        if (children == null || children.length == 0) {
            File out = new File(root, path);
            out.getParentFile().mkdirs();
            try (InputStream in = am.open(path); OutputStream os = new FileOutputStream(out)) {
                byte[] buf = new byte[65536];
                for (int n; (n = in.read(buf)) > 0;) os.write(buf, 0, n);
            }
            return;
        }
        for (String c : children) copyTree(am, path + "/" + c, root);
    }

    private static Context context() {
        return SDLActivity.getContext();
    }

    /** The store-rating page (or any intent the game names); false if nothing takes it. */
    public static boolean startIntent(String action, String data, String pkg) {
        try {
            Intent i = new Intent(action, Uri.parse(data));
            if (!pkg.isEmpty()) i.setPackage(pkg);
            i.addFlags(Intent.FLAG_ACTIVITY_NEW_TASK);
            context().startActivity(i);
            return true;
        } catch (Exception e) {
            return false;
        }
    }

    /** A link in the browser. Only web links: the game opens no other kind. */
    public static boolean openLink(String url) {
        Uri u = Uri.parse(url);
        String scheme = u.getScheme();
        if (scheme == null || !(scheme.equals("https") || scheme.equals("http"))) return false;
        return startIntent(Intent.ACTION_VIEW, url, "");
    }

    public static void finishGame() {
        if (mSingleton != null) mSingleton.finish();
    }

    public static boolean scheduleNotification(int number, String title, String text, long delayMs) {
        Context c = context();
        AlarmManager am = (AlarmManager) c.getSystemService(Context.ALARM_SERVICE);
        if (am == null) return false;
        am.set(AlarmManager.ELAPSED_REALTIME_WAKEUP, SystemClock.elapsedRealtime() + delayMs,
                ReminderReceiver.pending(c, number, title, text));
        return true;
    }

    public static void cancelNotifications() {
        Context c = context();
        AlarmManager am = (AlarmManager) c.getSystemService(Context.ALARM_SERVICE);
        if (am == null) return;
        for (int n = 1; n <= MAX_REMINDERS; ++n) am.cancel(ReminderReceiver.pending(c, n, "", ""));
    }

    /** The phone's model name, as the backend's sign-in reports it. */
    public static String deviceModel() {
        String model = Build.MODEL;
        return model == null ? "" : model;
    }

    /**
     * Asks for leave to post the reminders (Android 13 and later), at most once a run and only
     * while it is not given; the answer needs no handling: a reminder without it is not shown.
     */
    public static void askNotificationPermission() {
        if (Build.VERSION.SDK_INT < 33) return;
        final SDLActivity activity = mSingleton;
        if (activity == null || askedForNotifications) return;
        if (activity.checkSelfPermission(POST_NOTIFICATIONS) == PackageManager.PERMISSION_GRANTED)
            return;
        askedForNotifications = true;
        activity.runOnUiThread(new Runnable() {
            @Override
            public void run() {
                activity.requestPermissions(new String[] {POST_NOTIFICATIONS}, ASK_NOTIFICATIONS);
            }
        });
    }

    /**
     * The system's certificate store written out as one PEM file in the files folder, for the
     * game's libcurl (which has no store of its own on a phone); its path, or "" when the store
     * could not be read or written.
     */
    public static String caFile() {
        File out = new File(context().getFilesDir(), "cacerts.pem");
        File tmp = new File(context().getFilesDir(), "cacerts.pem.tmp");
        try {
            KeyStore store = KeyStore.getInstance("AndroidCAStore");
            store.load(null, null);
            int written = 0;
            try (Writer w = new OutputStreamWriter(new FileOutputStream(tmp), StandardCharsets.US_ASCII)) {
                for (Enumeration<String> e = store.aliases(); e.hasMoreElements();) {
                    Certificate cert = store.getCertificate(e.nextElement());
                    if (cert == null) continue;
                    w.write("-----BEGIN CERTIFICATE-----\n");
                    String b64 = Base64.encodeToString(cert.getEncoded(), Base64.NO_WRAP);
                    for (int i = 0; i < b64.length(); i += 64)
                        w.write(b64.substring(i, Math.min(b64.length(), i + 64)) + "\n");
                    w.write("-----END CERTIFICATE-----\n");
                    ++written;
                }
            }
            if (written == 0 || !tmp.renameTo(out)) return "";
            return out.getAbsolutePath();
        } catch (Exception e) {
            android.util.Log.e("zulan", "writing the certificate store failed", e);
            tmp.delete();
            return "";
        }
    }

    public static String deviceId() {
        String id = Settings.Secure.getString(context().getContentResolver(), Settings.Secure.ANDROID_ID);
        return id == null ? "" : id;
    }
}
