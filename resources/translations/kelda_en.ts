<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AddFiles</name>
    <message>
        <source>名称、程序或参数超过%1个字符</source>
        <translation>The name, program or parameters are longer than %1 characters</translation>
    </message>
    <message>
        <source>是文件夹，不能添加</source>
        <translation>a folder, which cannot be added</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>快捷方式没有指向程序</source>
        <translation>the shortcut names no program</translation>
    </message>
    <message>
        <source>快捷方式指向文件夹</source>
        <translation>the shortcut points to a folder</translation>
    </message>
    <message>
        <source>快捷方式指向的程序不存在</source>
        <translation>the program the shortcut points to does not exist</translation>
    </message>
    <message>
        <source>已经存在的应用程序</source>
        <translation>the program is already stored</translation>
    </message>
</context>
<context>
    <name>LinuxPlatform</name>
    <message>
        <source>便携快速启动管理器</source>
        <translation>Portable quick-launch manager</translation>
    </message>
    <message>
        <source>参数太多或太长（%1个参数）</source>
        <translation>too many or too long parameters (%1 parameters)</translation>
    </message>
    <message>
        <source>它不是系统能运行的程序，也不是以“#!”开头的脚本</source>
        <translation>it is neither a program the system can run nor a script beginning with &quot;#!&quot;</translation>
    </message>
    <message>
        <source>系统拒绝运行它（也许缺少它需要的解释器或库）</source>
        <translation>the system refused to run it (perhaps an interpreter or library it needs is missing)</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>它没有执行权限（可以在文件的属性中允许它作为程序执行）</source>
        <translation>it has no execute permission (allow it to run as a program in the file's properties)</translation>
    </message>
</context>
<context>
    <name>ListExchange</name>
    <message>
        <source>%1不是一个对象</source>
        <translation>%1 is not an object</translation>
    </message>
    <message>
        <source>缺少或不是文本</source>
        <translation>is missing or not text</translation>
    </message>
    <message>
        <source>超过%1个字符</source>
        <translation>is longer than %1 characters</translation>
    </message>
    <message>
        <source>为空</source>
        <translation>is empty</translation>
    </message>
    <message>
        <source>不是0到32767之间的整数</source>
        <translation>is not a whole number from 0 to 32767</translation>
    </message>
    <message>
        <source>太大</source>
        <translation>is too large</translation>
    </message>
    <message>
        <source>不是base64编码</source>
        <translation>is not base64</translation>
    </message>
    <message>
        <source>不是不大于%1×%1像素的有效PNG图片</source>
        <translation>is not a valid PNG picture of at most %1×%1 pixels</translation>
    </message>
    <message>
        <source>%1的“%2”%3</source>
        <translation>&quot;%2&quot; of %1 %3</translation>
    </message>
    <message>
        <source>缺少“%1”列表</source>
        <translation>the &quot;%1&quot; list is missing</translation>
    </message>
    <message>
        <source>这不是KELDA导出的列表文件</source>
        <translation>This is not a list file exported by KELDA</translation>
    </message>
    <message>
        <source>文件的格式版本无效</source>
        <translation>the file&apos;s format version is not valid</translation>
    </message>
    <message>
        <source>文件来自较新的格式（版本%1），本程序只能读取版本%2及以前的格式，请用较新的KELDA导入</source>
        <translation>the file has a newer format (version %1); this KELDA reads version %2 and older: import it with a newer KELDA</translation>
    </message>
    <message>
        <source>这不是KELDA导出的列表文件（文件不完整或不是JSON）</source>
        <translation>This is not a list file exported by KELDA (the file is incomplete or not JSON)</translation>
    </message>
    <message>
        <source>第%1个分类</source>
        <translation>category %1</translation>
    </message>
    <message>
        <source>第%1个快捷方式</source>
        <translation>shortcut %1</translation>
    </message>
    <message>
        <source>导入完成：新增%1个分类、%2个快捷方式。</source>
        <translation>Import done: %1 categories and %2 shortcuts added.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>等</source>
        <translation> and more</translation>
    </message>
    <message>
        <source>跳过%1个程序已存在的快捷方式：%2。</source>
        <translation>Skipped %1 shortcuts whose program is already stored: %2.</translation>
    </message>
    <message>
        <source>分类“%1”的图标编号%2无效</source>
        <translation>The picture number %2 of category &quot;%1&quot; is not valid</translation>
    </message>
    <message>
        <source>无法写入%1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>文件大于%1 MB，不是KELDA导出的列表</source>
        <translation>The file is larger than %1 MB: it is not a list exported by KELDA</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>不是普通文件（可能是文件夹、管道或设备）</source>
        <translation>It is not a regular file (it may be a folder, a pipe or a device)</translation>
    </message>
    <message>
        <source>无法读取文件</source>
        <translation>The file cannot be read</translation>
    </message>
    <message>
        <source>无法导入%1：%2。
列表没有任何改动。</source>
        <translation>Cannot import %1: %2.
The list has not changed.</translation>
    </message>
</context>
<context>
    <name>SearchMask</name>
    <message>
        <source>可执行文件</source>
        <translation>Executable files</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>KELDA无法启动：无法创建单实例锁 %1，因此无法确认是否已有KELDA在运行。为避免两个KELDA同时修改同一列表，本次没有启动。请移走该位置上的文件或文件夹后再启动KELDA。</source>
        <translation>KELDA cannot start: the single-instance lock %1 cannot be created, so it cannot tell whether KELDA is already running. So that two copies never change the same list, KELDA did not start. Move away the file or folder at that place, then start KELDA again.</translation>
    </message>
    <message>
        <source>KELDA已经在运行，但它没有回应显示窗口的请求（它可能正在显示一个对话框）。请在任务栏或系统托盘中找到它。</source>
        <translation>KELDA is already running, but it did not answer the request to show its window (it may be showing a dialog). Please find it in the taskbar or the notification area.</translation>
    </message>
</context>
<context>
    <name>StoreAtStart</name>
    <message>
        <source>是否用最新的完好备份（%1，%2个分类、%3个快捷方式）恢复%4？损坏的文件不会删除，会改名为“文件名.damaged-日期时间”留在原处。</source>
        <translation>Restore %4 from the newest sound backup (%1, %2 categories, %3 shortcuts)? The damaged file is not deleted: it stays where it is, renamed to &quot;name.damaged-date-time&quot;.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>已从备份恢复。损坏的文件保留为：
%1</source>
        <translation>Restored from the backup. The damaged files are kept as:
%1</translation>
    </message>
    <message>
        <source>是否重试？</source>
        <translation>Try again?</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>本软件为免费软件，可以自由复制和使用。</source>
        <translation>This is free software: you may copy and use it freely.</translation>
    </message>
    <message>
        <source>访问我的博客</source>
        <translation>Visit my blog</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Backups</name>
    <message>
        <source>缺少文件 %1</source>
        <translation>The file %1 is missing</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>Cannot create the folder %1</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>备份 %1 已损坏，无法恢复：%2</source>
        <translation>The backup %1 is damaged and cannot be restored: %2</translation>
    </message>
    <message>
        <source>无法将 %1 改名为 %2</source>
        <translation>Cannot rename %1 to %2</translation>
    </message>
    <message>
        <source>无法把 %1 复制为 %2：%3</source>
        <translation>Cannot copy %1 to %2: %3</translation>
    </message>
    <message>
        <source>备份失败：%1</source>
        <translation>Backup failed: %1</translation>
    </message>
    <message>
        <source>未能先备份当前的列表，没有恢复。%1</source>
        <translation>The current list could not be backed up first, so nothing was restored. %1</translation>
    </message>
    <message>
        <source>%1 不是文件夹（可能是指向别处的链接）</source>
        <translation>%1 is not a folder (it may be a link to somewhere else)</translation>
    </message>
</context>
<context>
    <name>DriveBar</name>
    <message>
        <source>使用当前驱动器</source>
        <translation>Use the current drive</translation>
    </message>
    <message>
        <source>保持</source>
        <translation>Keep</translation>
    </message>
</context>
<context>
    <name>DriveMove</name>
    <message>
        <source>快捷方式中的%removedrive%仍指向驱动器%1，而KELDA现在从驱动器%2运行。</source>
        <translation>%removedrive% in the shortcuts still stands for the drive %1, but KELDA now runs from the drive %2.</translation>
    </message>
    <message>
        <source>无法记录驱动器%1</source>
        <translation>Cannot record the drive %1</translation>
    </message>
</context>
<context>
    <name>FindPanel</name>
    <message>
        <source>查找 (拼音或名称)</source>
        <translation>Find (pinyin or name)</translation>
    </message>
    <message>
        <source>找到%1项，显示最佳的%2项</source>
        <translation>%1 found, the best %2 shown</translation>
    </message>
    <message>
        <source>找到%1项</source>
        <translation>%1 found</translation>
    </message>
    <message>
        <source>%1
分类：%2
%3</source>
        <translation>%1
Category: %2
%3</translation>
    </message>
</context>
<context>
    <name>HotKeyField</name>
    <message>
        <source>全局热键</source>
        <translation>Global hotkey</translation>
    </message>
    <message>
        <source>显示主窗口：</source>
        <translation>Show the main window:</translation>
    </message>
    <message>
        <source>按下要用的组合键；清空则不用全局热键</source>
        <translation>Press the key combination to use; empty turns the global hotkey off</translation>
    </message>
    <message>
        <source>此桌面不允许程序获取全局热键。请在桌面的键盘设置中为命令 kelda 绑定快捷键：再次启动 kelda 即显示主窗口。</source>
        <translation>This desktop lets no program take a global hotkey. Bind a key to the command kelda in the desktop&apos;s keyboard settings: starting kelda again shows the main window.</translation>
    </message>
</context>
<context>
    <name>PortableSettings</name>
    <message>
        <source>无法读取设置文件 %1：它不是普通文件、太大或无法打开。KELDA将使用默认设置，并且不在本机保存任何设置</source>
        <translation>Cannot read the settings file %1: it is not a regular file, is too large or cannot be opened. KELDA uses its default settings and keeps no settings on this computer</translation>
    </message>
    <message>
        <source>无法写入设置文件 %1（%2）。请确认驱动器没有写保护，并且有足够的空间</source>
        <translation>Cannot write the settings file %1 (%2). Make sure the drive is not write-protected and has enough free space</translation>
    </message>
    <message>
        <source>无法删除设置文件 %1</source>
        <translation>Cannot delete the settings file %1</translation>
    </message>
</context>
<context>
    <name>ShortcutStore</name>
    <message>
        <source>程序缺少图片 %1：程序文件不完整，请重新复制一份 KELDA</source>
        <translation>The picture %1 is missing: the program file is incomplete. Please copy KELDA again</translation>
    </message>
    <message>
        <source>文件不是 SQLite 数据库</source>
        <translation>the file is not an SQLite database</translation>
    </message>
    <message>
        <source>文件不完整，后半部分缺失</source>
        <translation>the file is incomplete, its end is missing</translation>
    </message>
    <message>
        <source>文件中没有表 %1</source>
        <translation>the file holds no table %1</translation>
    </message>
    <message>
        <source>表文件 %1 已损坏，或者不是 KELDA 的表（%2）。KELDA 没有改动这个文件。请从备份恢复它，或者把它移到别处后重新启动 KELDA，程序会新建一个空表</source>
        <translation>The table file %1 is damaged or is not a KELDA table (%2). KELDA has not changed the file. Restore it from a backup, or move it elsewhere and start KELDA again to get a new, empty table</translation>
    </message>
    <message>
        <source>无法把 %1 改名为 %2</source>
        <translation>cannot rename %1 to %2</translation>
    </message>
    <message>
        <source>无法创建表文件 %1（%2）。请确认驱动器没有写保护、空间足够，然后重新启动 KELDA</source>
        <translation>Cannot create the table file %1 (%2). Make sure the drive is not write-protected and has free space, then start KELDA again</translation>
    </message>
    <message>
        <source>数据文件夹还没有准备好</source>
        <translation>the data folder has not been prepared yet</translation>
    </message>
    <message>
        <source>无法创建数据文件夹 %1。请确认驱动器没有写保护、空间足够，然后重新启动 KELDA</source>
        <translation>Cannot create the data folder %1. Make sure the drive is not write-protected and has free space, then start KELDA again</translation>
    </message>
    <message>
        <source>快捷方式库没有打开，操作没有执行：%1</source>
        <translation>The shortcut store is not open, so nothing was done: %1</translation>
    </message>
    <message>
        <source>表中缺少列 %1</source>
        <translation>the table lacks the columns %1</translation>
    </message>
    <message>
        <source>快捷方式库已关闭，请稍后再试</source>
        <translation>the store is closed; try again in a moment</translation>
    </message>
    <message>
        <source>另一个程序正在使用快捷方式列表的表文件 %1，KELDA 等了一会儿仍然无法读写它。列表没有改动，也没有损坏。请关闭那个程序后重试</source>
        <translation>Another program is using the table file %1 of the shortcut list; KELDA waited a while and still cannot use it. The list has not changed and is not damaged. Close that program, then try again</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>KELDA 在使用时发现它已损坏</source>
        <translation>KELDA found it damaged while using it</translation>
    </message>
    <message>
        <source>无法写入表文件 %1：文件、它所在的文件夹或驱动器不允许写入（也许有写保护）。列表没有改动。请去掉写保护后再试</source>
        <translation>Cannot write the table file %1: the file, its folder or the drive does not allow writing (perhaps it is write-protected). The list has not changed. Remove the write protection, then try again</translation>
    </message>
    <message>
        <source>无法写入表文件 %1：驱动器已满。列表没有改动。请腾出空间后再试</source>
        <translation>Cannot write the table file %1: the drive is full. The list has not changed. Make room on the drive, then try again</translation>
    </message>
    <message>
        <source>KELDA 在写入前检查时发现它已损坏，没有写入</source>
        <translation>KELDA checked it before writing, found it damaged and wrote nothing</translation>
    </message>
</context>
<context>
    <name>StoreFiles</name>
    <message>
        <source>无法将 %1 改名为 %2：%3</source>
        <translation>Cannot rename %1 to %2: %3</translation>
    </message>
</context>
<context>
    <name>CategoryDialog</name>
    <message>
        <source>快速启动分类</source>
        <translation>Quick-launch category</translation>
    </message>
    <message>
        <source>分类名称：</source>
        <translation>Category name:</translation>
    </message>
    <message>
        <source>请输入</source>
        <translation>Enter a name</translation>
    </message>
    <message>
        <source>选择分类图标 </source>
        <translation>Category icon </translation>
    </message>
    <message>
        <source>新建</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>请输入分类名称</source>
        <translation>Please enter a category name</translation>
    </message>
    <message>
        <source>已经存在的分类！</source>
        <translation>A category of that name exists already!</translation>
    </message>
    <message>
        <source>分类名称不能超过%1个字符</source>
        <translation>A category name cannot be longer than %1 characters</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>新建分类</source>
        <translation>New category</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>删除当前选择分类</source>
        <translation>Delete the selected category</translation>
    </message>
    <message>
        <source>新建快速方式</source>
        <translation>New shortcut</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>修改快速方式</source>
        <translation>Edit the shortcut</translation>
    </message>
    <message>
        <source>删除快速方式，可以多选</source>
        <translation>Delete shortcuts (several may be selected)</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>搜索指定目录下的可执行文件，批量建立快速方式</source>
        <translation>Search a folder for programs and make shortcuts for them in one go</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>刷新当前选择的分类</source>
        <translation>Reload the selected category</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>显示主窗口</source>
        <translation>Show the main window</translation>
    </message>
    <message>
        <source>物理删除</source>
        <translation>Delete folder</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>删除快速方式，并且删除应用程序所在目录下所有文件
慎用该功能</source>
        <translation>Deletes the shortcut and every file in the program&apos;s folder
Use with care</translation>
    </message>
    <message>
        <source>不存在!</source>
        <translation> does not exist!</translation>
    </message>
    <message>
        <source>启动KELDA主界面</source>
        <translation>Show KELDA&apos;s main window</translation>
    </message>
    <message>
        <source>确定要删除分类[%1]</source>
        <translation>Delete the category [%1]?</translation>
    </message>
    <message>
        <source>已经存在的应用程序！</source>
        <translation>This program has a shortcut already!</translation>
    </message>
    <message>
        <source> 确定删除选中的快速启动项目？</source>
        <translation>Delete the selected shortcuts?</translation>
    </message>
    <message>
        <source> 确定物理删除选中的快速启动项目？物理删除将删除应用程序所在目录所有文件！</source>
        <translation>Delete the selected shortcuts together with their programs&apos; folders? Every file in each program&apos;s folder will be deleted!</translation>
    </message>
    <message>
        <source>确定删除目录%1?</source>
        <translation>Delete the folder %1?</translation>
    </message>
    <message>
        <source>删除目录[%1]失败！</source>
        <translation>The folder [%1] could not be deleted completely!</translation>
    </message>
    <message>
        <source>正在处理%1/%2个文件</source>
        <translation>Handling file %1 of %2</translation>
    </message>
    <message>
        <source>界面语言将在下次启动 KELDA 时更换</source>
        <translation>The new language applies from the next start of KELDA</translation>
    </message>
    <message>
        <source>没有搜索到可执行文件</source>
        <translation>No programs were found</translation>
    </message>
    <message>
        <source>找到%1个可执行文件，要进行分类么？</source>
        <translation>Found %1 programs. Add them to categories?</translation>
    </message>
    <message>
        <source>批量处理文件结束。</source>
        <translation>All found programs handled.</translation>
    </message>
    <message>
        <source>已添加%1个快速启动项目，下列文件没有添加：</source>
        <translation>%1 shortcuts added; these files were not added:</translation>
    </message>
    <message>
        <source>重命名...</source>
        <translation>Rename...</translation>
    </message>
    <message>
        <source>更换图标...</source>
        <translation>Change picture...</translation>
    </message>
    <message>
        <source>请先选择一个分类，再把文件拖到这里</source>
        <translation>Choose a category first, then drop the files here</translation>
    </message>
    <message>
        <source>KELDA列表 (*.json)</source>
        <translation>KELDA lists (*.json)</translation>
    </message>
    <message>
        <source>从备份恢复...</source>
        <translation>Restore from backup...</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>导入...</source>
        <translation>Import...</translation>
    </message>
    <message>
        <source>还没有备份。列表有变化时，KELDA启动后会把备份写到%1。</source>
        <translation>There is no backup yet. When the list has changed, KELDA writes a backup to %1 after it starts.</translation>
    </message>
    <message>
        <source>已从%1的备份恢复。</source>
        <translation>Restored from the backup of %1.</translation>
    </message>
    <message>
        <source>KELDA列表.json</source>
        <translation>KELDA list.json</translation>
    </message>
    <message>
        <source>列表已导出到%1</source>
        <translation>The list was exported to %1</translation>
    </message>
    <message>
        <source>目录[%1]不能物理删除：%2。快捷方式已删除，目录和其中的文件都保留；如确需删除其中的文件，请在文件管理器中逐个删除。</source>
        <translation>The folder [%1] cannot be deleted: %2. The shortcut was removed; the folder and its files are kept. To delete files in it, delete them one by one in a file manager.</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>分类：%1  %2</source>
        <translation>Category: %1  %2</translation>
    </message>
    <message>
        <source>全局热键%1已被其他程序占用</source>
        <translation>Another program holds the global hotkey %1</translation>
    </message>
    <message>
        <source>全局热键已被其他程序占用，请另选一个。</source>
        <translation>Another program holds the global hotkey. Please choose another one.</translation>
    </message>
    <message>
        <source>这个键盘上没有全局热键的键，请另选一个。</source>
        <translation>This keyboard lacks a key of the global hotkey. Please choose another one.</translation>
    </message>
    <message>
        <source>请先建立快速启动分类</source>
        <translation>Please create a category first</translation>
    </message>
    <message>
        <source>记录的驱动器（%removedrive%）比任何路径都长，已当作未设置，现在记录为%1。</source>
        <translation>The recorded drive (%removedrive%) was longer than any path and was treated as unset; it is now recorded as %1.</translation>
    </message>
    <message>
        <source>目录[%1]不是完整的路径，无法确定是哪个目录，因此不能物理删除。快捷方式已删除，目录保留。</source>
        <translation>The folder [%1] is not a full path, so it is not clear which folder it means, and it cannot be deleted from the disk. The shortcut was deleted; the folder is kept.</translation>
    </message>
    <message>
        <source>有%1个文件或文件夹的路径超过系统允许的长度，没有搜索。</source>
        <translation>%1 files or folders have a path longer than the system allows and were not searched.</translation>
    </message>
    <message>
        <source>已添加1个快速启动项目，下列文件没有添加：</source>
        <translation>1 shortcut added; these files were not added:</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>常用</source>
        <translation>Frequently used</translation>
    </message>
    <message>
        <source>KELDA的设置和驱动器变量将保存在驱动器上的%1中，并从本机删除。</source>
        <translation>KELDA&apos;s settings and drive variable will be kept in %1 on the drive and removed from this computer.</translation>
    </message>
    <message>
        <source>随系统启动需要在本机写入，因此也将关闭。</source>
        <translation> Starting with the system writes to this computer, so it will be switched off too.</translation>
    </message>
    <message>
        <source>要继续吗？</source>
        <translation> Continue?</translation>
    </message>
</context>
<context>
    <name>OptionsDialog</name>
    <message>
        <source>设置</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Windows启动时运行</source>
        <translation>Run when Windows starts</translation>
    </message>
    <message>
        <source>启动时最小化到系统托盘</source>
        <translation>Start minimised to the tray</translation>
    </message>
    <message>
        <source>移动介质</source>
        <translation>Removable drive</translation>
    </message>
    <message>
        <source>在驱动器上生成autorun.inf文件</source>
        <translation>Write autorun.inf to the drive</translation>
    </message>
    <message>
        <source>提示：不要在非移动介质上生成autorun.inf</source>
        <translation>Note: do not write autorun.inf to a drive that is not removable</translation>
    </message>
    <message>
        <source>从下次启动 KELDA 时起生效</source>
        <translation>Applies from the next start of KELDA</translation>
    </message>
    <message>
        <source>autorun.inf 写在驱动器的根目录。Windows 用它给这个驱动器显示 KELDA 的图标，较早的 Windows 还会在自动播放中提供启动 KELDA</source>
        <translation>autorun.inf goes to the drive&apos;s root folder. Windows uses it to show KELDA&apos;s icon for the drive; older Windows versions also offer to start KELDA in AutoPlay</translation>
    </message>
    <message>
        <source>无法写入文件 %1（%2）。请确认驱动器没有写保护，并且有足够的空间</source>
        <translation>Cannot write the file %1 (%2). Make sure the drive is not write-protected and has free space</translation>
    </message>
    <message>
        <source>在驱动器%1生成autorun.inf文件</source>
        <translation>Write autorun.inf to drive %1</translation>
    </message>
    <message>
        <source>登录时运行</source>
        <translation>Run at login</translation>
    </message>
    <message>
        <source>文件autorun.inf在根目录创建</source>
        <translation>autorun.inf was written to the root folder</translation>
    </message>
    <message>
        <source>%1不能用作全局热键：字母、数字、符号和空格键须与Ctrl、Alt或Meta键同按。</source>
        <translation>%1 cannot be the global hotkey: letters, digits, symbols and the space bar need Ctrl, Alt or Meta with them.</translation>
    </message>
    <message>
        <source>%1 不是普通文件（可能是文件夹、管道或设备），没有写入autorun.inf。请先检查并移走它</source>
        <translation>%1 is not an ordinary file (it may be a folder, a pipe or a device), so autorun.inf was not written. Please check it and move it away first</translation>
    </message>
    <message>
        <source>设置保存在驱动器上（不在本机留下痕迹）</source>
        <translation>Keep settings on the drive (leave no trace on this computer)</translation>
    </message>
    <message>
        <source>设置保存在驱动器上时不可用：随系统启动需要在本机写入</source>
        <translation>Not available while the settings are kept on the drive: starting with the system writes to this computer</translation>
    </message>
</context>
<context>
    <name>RestoreDialog</name>
    <message>
        <source>从备份恢复</source>
        <translation>Restore from backup</translation>
    </message>
    <message>
        <source>选择要恢复的备份（恢复前会先备份当前的列表）：</source>
        <translation>Choose the backup to restore (the current list is backed up first):</translation>
    </message>
    <message>
        <source>备份时间</source>
        <translation>Backed up</translation>
    </message>
    <message>
        <source>分类</source>
        <translation>Categories</translation>
    </message>
    <message>
        <source>快捷方式</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>Unreadable</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>请选择一个备份</source>
        <translation>Choose a backup</translation>
    </message>
</context>
<context>
    <name>SearchDialog</name>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>文件类型：</source>
        <translation>File type:</translation>
    </message>
    <message>
        <source>例：*portable*.exe</source>
        <translation>e.g. *portable*.exe</translation>
    </message>
    <message>
        <source>目录：</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>包含子目录</source>
        <translation>Include subfolders</translation>
    </message>
    <message>
        <source>包含n级子目录</source>
        <translation>Include n levels of subfolders</translation>
    </message>
    <message>
        <source>请输入要查找的目录</source>
        <translation>Please enter the folder to search</translation>
    </message>
    <message>
        <source>可以用&quot;;&quot;分隔多个类型</source>
        <translation>Separate several patterns with &quot;;&quot;</translation>
    </message>
</context>
<context>
    <name>SearchProgressDialog</name>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>正在读取：</source>
        <translation>Reading:</translation>
    </message>
    <message>
        <source>已找到0个文件</source>
        <translation>0 files found</translation>
    </message>
    <message>
        <source>正在读取：%1</source>
        <translation>Reading: %1</translation>
    </message>
    <message>
        <source>已找到%1个文件</source>
        <translation>%1 files found</translation>
    </message>
</context>
<context>
    <name>ShortcutDialog</name>
    <message>
        <source>快速启动</source>
        <translation>Quick launch</translation>
    </message>
    <message>
        <source>分类：</source>
        <translation>Category:</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>程序：</source>
        <translation>Program:</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>参数：</source>
        <translation>Parameters:</translation>
    </message>
    <message>
        <source>用变量%removedrive%替换盘符</source>
        <translation>Replace the drive letter with the variable %removedrive%</translation>
    </message>
    <message>
        <source>变量替换</source>
        <translation>Use variable</translation>
    </message>
    <message>
        <source>修改快速启动项目</source>
        <translation>Edit shortcut</translation>
    </message>
    <message>
        <source>新建快速启动项目</source>
        <translation>New shortcut</translation>
    </message>
    <message>
        <source>请先建立快速启动分类</source>
        <translation>Please create a category first</translation>
    </message>
    <message>
        <source>快速启动名称不能为空</source>
        <translation>The name must not be empty</translation>
    </message>
    <message>
        <source>程序不能为空</source>
        <translation>The program must not be empty</translation>
    </message>
    <message>
        <source>名称、程序和参数都不能超过%1个字符</source>
        <translation>The name, the program and the parameters cannot be longer than %1 characters</translation>
    </message>
</context>
<context>
    <name>UiKit</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>可执行文件</source>
        <translation>Executable files</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>FileTools</name>
    <message>
        <source>它是驱动器的根目录或挂载点</source>
        <translation>it is the root of a drive or a mount point</translation>
    </message>
    <message>
        <source>它是系统目录，或包含系统目录</source>
        <translation>it is a system folder or holds one</translation>
    </message>
    <message>
        <source>它是用户的主目录或标准目录（桌面、文档、下载等），或包含这些目录</source>
        <translation>it is the home folder or one of its standard folders (desktop, documents, downloads...), or holds one</translation>
    </message>
    <message>
        <source>它包含KELDA自身的程序或数据目录</source>
        <translation>it holds KELDA&apos;s own program or data folder</translation>
    </message>
    <message>
        <source>无法启动%1：%2</source>
        <translation>Cannot start %1: %2</translation>
    </message>
</context>
</TS>
